// SPDX-License-Identifier: MIT
// The page: takes one file from the file input or a drop, has the Worker run
// the tools on it, and shows d88info's report with d88extract's files to
// take. Everything shown comes from what the tools wrote: d88info's JSON for
// the report, d88extract's own output files for the downloads.
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);
  const input = $('file');
  const drop = $('drop');
  const statusBox = $('status');
  const report = $('report');
  const progressBox = $('progress-box');
  const progressBar = $('progress');
  const progressLabel = $('progress-label');
  const cancelButton = $('cancel');

  const kProgressAfter = 250;        // ms of work before progress shows
  const kLargeFile = 64 * 1024 * 1024; // far more than any disk collection
  const kPlacesFirst = 3;            // places of one finding kind shown at once
  const kPlacesShown = 1000;         // places of one finding kind listed at all
  const kTextProbe = 4096;           // bytes looked at to tell a text file
  const kJsonSchema = 4;             // the schema of d88info's JSON this page reads

  let worker = null;
  let jobsStarted = 0;
  let current = null;  // { id, file, started, progressTimer, looksText }
  let urls = [];
  let shownId = 0;     // the job whose report is on the page

  // ---- small helpers -------------------------------------------------------

  function element(tag, props, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(props || {})) {
      if (value === null || value === undefined) continue;
      if (key === 'class') node.className = value;
      else if (key === 'text') node.textContent = value;
      else if (key.startsWith('data-')) node.setAttribute(key, value);
      else node[key] = value;
    }
    for (const child of children) {
      if (child === null || child === undefined) continue;
      node.append(child instanceof Node ? child : String(child));
    }
    return node;
  }

  const numberFormat = new Intl.NumberFormat('en');  // one: each toLocaleString makes its own
  const number = (n) => numberFormat.format(Number(n));
  number(0);  // its first use is slow: not while a report waits
  const sizeText = (bytes) => {
    if (bytes < 10 * 1024) return `${number(bytes)} bytes`;
    if (bytes < 10 * 1024 * 1024) return `${(bytes / 1024).toFixed(0)} KiB`;
    return `${(bytes / 1024 / 1024).toFixed(0)} MiB`;
  };
  const hexBytes = (hex) => {
    const out = new Uint8Array(hex.length / 2);
    for (let i = 0; i < out.length; ++i) out[i] = parseInt(hex.substr(i * 2, 2), 16);
    return out;
  };
  const hex2 = (n) => '0x' + Number(n).toString(16).padStart(2, '0');
  const utf8 = (bytes) => new TextDecoder('utf-8').decode(bytes);
  // d88extract's console texts are Shift_JIS bytes, as in a pipe.
  const shiftJis = (bytes) => new TextDecoder('shift_jis').decode(bytes);

  // A disk name from its raw bytes: Shift_JIS when the bytes are that and
  // hold no control characters, else null.
  function decodedName(name) {
    try {
      const text = new TextDecoder('shift_jis', { fatal: true }).decode(hexBytes(name.bytes || ''));
      if (!/[\u0000-\u001f\u007f-\u009f]/.test(text)) return text;
    } catch (error) {
      // Not Shift_JIS.
    }
    return null;
  }

  // What d88info's text view prints for a printable probe, bytes as dots.
  function printable(hex) {
    let out = '';
    for (const byte of hexBytes(hex || '')) {
      const ch = String.fromCharCode(byte);
      out += byte === 0x5c || byte === 0x22 ? '\\' + ch : byte >= 0x20 && byte < 0x7f ? ch : '.';
    }
    return out;
  }

  function say(text, kind) {
    statusBox.replaceChildren(element('span', { class: kind || '', text }));
  }

  function message(text, kind) {
    return element('p', { class: 'message ' + (kind || ''), role: kind === 'bad' ? 'alert' : null }, text);
  }

  function forgetDownloads() {
    for (const url of urls) URL.revokeObjectURL(url);
    urls = [];
  }

  // A link that saves `bytes` as `name`. Its blob URL is made when the link
  // is first pointed at, focused or clicked: each one costs the browser a
  // round trip, too many to make for every file before the report shows.
  function downloadLink(bytes, name, label, extraClass) {
    const link = element('a', {
      class: 'button ' + (extraClass || ''), href: '#', download: name, text: label,
      'data-download': name,
    });
    let url = null;
    const ready = () => {
      if (url !== null) return;
      url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      urls.push(url);
      link.href = url;
    };
    for (const type of ['pointerdown', 'mouseenter', 'focus', 'click']) link.addEventListener(type, ready);
    return link;
  }

  // ---- the worker ----------------------------------------------------------

  // The tools' module, compiled once for every Worker; a server that does
  // not say application/wasm gets the bytes compiled without streaming.
  let compiled = null;
  function toolsModule() {
    if (compiled === null) {
      compiled = WebAssembly.compileStreaming(fetch('d88web.wasm')).catch(
        () => fetch('d88web.wasm').then((response) => response.arrayBuffer()).then(WebAssembly.compile));
    }
    return compiled;
  }

  function startWorker() {
    worker = new Worker('worker.js');
    const mine = worker;
    toolsModule().then((module) => mine.postMessage({ type: 'module', module }),
      (error) => say(`The tools could not be loaded: ${error}`, 'bad'));
    worker.onmessage = onWorkerMessage;
    worker.onerror = (event) => {
      event.preventDefault();
      if (worker !== mine) return;
      mine.terminate();
      if (current) finish(`The tools stopped on ${current.file.name}: ${event.message || 'the worker failed'}.`, 'bad');
      startWorker();
    };
  }

  function onWorkerMessage(event) {
    const data = event.data;
    if (data.type === 'text') {
      if (data.id === shownId) showText(data.text);
      return;
    }
    if (!current || data.id !== current.id) return;
    if (data.type === 'progress') {
      current.phase = data.phase;
      if (data.done >= 0) {
        progressBar.value = data.total > 0 ? Math.min(1, data.done / data.total) : 0;
        current.read = `${sizeText(Math.min(data.done, data.total))} of ${sizeText(data.total)} read`;
      }
      showProgress(current);
    } else if (data.type === 'done') {
      const job = current;
      const received = performance.now() - job.started;
      shownId = job.id;
      finish(null);
      show(job, data.result);
      const ms = performance.now() - job.started;
      document.body.dataset.lastMs = ms.toFixed(1);
      // Where the time went, for the browser test's log.
      document.body.dataset.timing = JSON.stringify({
        posted: Math.round(job.posted), worker: data.result.times, received: Math.round(received), shown: Math.round(ms),
      });
      document.body.dataset.state = 'done';
      say(`${job.file.name}: done in ${ms.toFixed(0)} ms.`);
    } else if (data.type === 'failed') {
      finish(`The tools stopped on ${current.file.name}: ${data.message}`, 'bad');
    }
  }

  // What is running, what it has read, and for how long.
  function showProgress(job) {
    const seconds = Math.floor((performance.now() - job.started) / 1000);
    progressLabel.textContent = [job.phase, job.read, seconds > 0 ? `${seconds} s` : null]
      .filter((part) => part).join(', ');
  }

  function finish(text, kind) {
    if (current) {
      clearTimeout(current.progressTimer);
      clearInterval(current.clock);
    }
    current = null;
    progressBox.hidden = true;
    if (text !== null) {
      say(text, kind);
      document.body.dataset.state = 'failed';
    }
  }

  cancelButton.addEventListener('click', () => {
    if (!current) return;
    const name = current.file.name;
    worker.terminate();
    finish(`Stopped: ${name} was not finished, and nothing of it is kept.`);
    document.body.dataset.state = 'cancelled';
    startWorker();
    input.focus();
  });

  async function looksLikeText(file) {
    const head = new Uint8Array(await file.slice(0, kTextProbe).arrayBuffer());
    if (head.length === 0) return false;
    // A D88 header holds zero bytes (the name's padding, reserved bytes);
    // text holds none, nor control bytes other than white space.
    return head.every((b) => b >= 0x20 || b === 0x09 || b === 0x0a || b === 0x0d || b === 0x0c);
  }

  function largeFileMessage(file) {
    return message(`${file.name} is ${sizeText(file.size)}, far more than a D88 file of floppy `
      + 'disks holds (a 2HD image is about 1.3 MiB). The tools look at its first 64 images at most, '
      + 'as d88extract does; this can take a while, and Cancel stops it.');
  }

  async function examine(file) {
    if (current) {
      worker.terminate();
      finish(null);
      startWorker();
    }
    forgetDownloads();
    report.replaceChildren();
    document.body.dataset.state = 'working';
    const started = performance.now();
    current = { id: ++jobsStarted, file, started, looksText: false };
    const mine = current;
    say(`Reading ${file.name} (${sizeText(file.size)})…`);
    progressBar.removeAttribute('value');
    progressLabel.textContent = 'reading';
    mine.phase = 'reading';
    mine.read = null;
    mine.progressTimer = setTimeout(() => {
      if (current === mine) progressBox.hidden = false;
    }, kProgressAfter);
    mine.clock = setInterval(() => showProgress(mine), 1000);
    if (file.size > kLargeFile) {
      report.append(largeFileMessage(file));
      progressBox.hidden = false;
    }
    mine.looksText = await looksLikeText(file).catch(() => false);
    mine.posted = performance.now() - started;
    if (current === mine) worker.postMessage({ id: mine.id, file });
  }

  // ---- the report ----------------------------------------------------------

  function facts(pairs) {
    const dl = element('dl', { class: 'facts' });
    for (const [term, value] of pairs) {
      if (value === null || value === undefined) continue;
      dl.append(element('dt', { text: term }), element('dd', {}, value));
    }
    return dl;
  }

  const findingAnchor = (index, id) => `image-${index}-${id}`;

  function findingsList(findings, index) {
    if (!findings || findings.length === 0) return element('p', { text: 'No findings.' });
    const kinds = new Map();
    for (const f of findings) {
      if (!kinds.has(f.id)) kinds.set(f.id, []);
      kinds.get(f.id).push(f);
    }
    const list = element('ul', { class: 'findings' });
    for (const [id, places] of kinds) {
      // The first few, as d88info's text shows them; the rest on demand.
      const shown = element('ul', { class: 'places' });
      for (const f of places.slice(0, kPlacesFirst)) shown.append(element('li', { text: f.text }));
      if (places.length > kPlacesFirst) {
        const rest = element('ul', { class: 'places' });
        for (const f of places.slice(kPlacesFirst, kPlacesShown)) rest.append(element('li', { text: f.text }));
        if (places.length > kPlacesShown) {
          rest.append(element('li', { text: `… and ${number(places.length - kPlacesShown)} more, in d88info's JSON below` }));
        }
        shown.append(element('li', { class: 'more' }, element('details', {},
          element('summary', { text: `… and ${number(places.length - kPlacesFirst)} more` }), rest)));
      }
      list.append(element('li', { 'data-finding': id, id: findingAnchor(index, id) },
        element('code', { class: 'finding-id', text: id }),
        `, ${number(places.length)} ${places.length === 1 ? 'place' : 'places'}:`, shown));
    }
    return list;
  }

  function probeText(p) {
    const s = p.sector;
    const at = ` at byte ${p.offset}`;
    const wanted = `"${p.text}"`;
    if (!p.reason) {
      return `C${s.c} H${s.h} R${s.r} (track ${s.track}) holds "${printable(p.seen)}"${at}, not ${wanted}`;
    }
    let line = p.reason.text;
    if (p.seen) line += `: "${printable(p.seen)}"${at}, not ${wanted}`;
    return line;
  }

  // The files of one recognised image, with links to what d88extract wrote.
  // A later image that cuts a file of the same name replaces it, as
  // d88extract does; the earlier one then has no bytes to offer.
  function cutsTable(image, written, laterNames) {
    const table = element('table', {},
      element('thead', {}, element('tr', {},
        element('th', { scope: 'col', text: 'file' }),
        element('th', { scope: 'col', text: 'bytes' }),
        element('th', { scope: 'col', text: 'crc32' }),
        element('th', { scope: 'col', text: 'state' }),
        element('th', { scope: 'col', text: 'download' }))));
    const body = element('tbody');
    for (const cut of image.d88extract.files) {
      let state;
      const outcome = cut.outcome || (!cut.cut ? 'not-cut' : cut.bytes < cut.length ? 'short' : 'whole');
      if (outcome === 'not-cut' || outcome === 'not cut') state = element('span', { class: 'notcut', text: `not cut: ${cut.reason.text}` });
      else if (outcome === 'short') {
        state = element('span', { class: 'short', text: `short, ${number(cut.bytes)} bytes: ${cut.reason.text}` });
      } else state = element('span', { class: 'whole', text: 'whole' });
      let link = '';
      if (cut.cut && laterNames.has(cut.name)) {
        link = `replaced by image ${laterNames.get(cut.name)}'s`;
      } else if (cut.cut && written.has(cut.name)) {
        link = downloadLink(written.get(cut.name), cut.name, cut.name);
        link.setAttribute('aria-label', `download ${cut.name}, ${cut.bytes} bytes`);
      }
      body.append(element('tr', { 'data-file': cut.name },
        element('td', {}, element('code', { text: cut.name })),
        element('td', { class: 'num', text: number(cut.length) }),
        element('td', {}, element('code', { text: cut.crc32 || '' })),
        element('td', {}, state),
        element('td', {}, link)));
    }
    table.append(body);
    return element('div', { class: 'table-wrap' }, table);
  }

  // The checksum of the sector data in record order, those of the content
  // (its sectors in logical order), and whether a raw sector image holds that
  // content, in d88info's words; trailing data has none of them.
  function checksumFacts(image) {
    const record = image.record_checksum;
    if (!record) return [];
    const { tracks } = image;
    const which = tracks.summarised === tracks.usable ? 'all sector data'
      : `the sector data of ${number(tracks.summarised)} of its tracks`;
    const pairs = [['crc32', element('span', { 'data-checksum': 'record' },
      element('code', { text: record.crc32 }), ` (${which}, in record order, ${number(record.bytes)} bytes)`)]];
    const content = image.content_checksum;
    if (content) {
      const sums = element('span', { 'data-checksum': 'content' });
      // MD5 or SHA-1 is null where the tools' library refuses it.
      for (const kind of ['crc32', 'md5', 'sha1'].filter((k) => content[k] !== null)) {
        sums.append(sums.childNodes.length > 0 ? ', ' : '',
          element('span', { class: 'sum' }, `${kind} `, element('code', { 'data-sum': kind, text: content[kind] })));
      }
      sums.append(` (${number(content.sectors)} ${content.sectors === 1 ? 'sector' : 'sectors'} in logical order, `
        + `${number(content.bytes)} bytes)`);
      pairs.push(['content', sums]);
    } else {
      pairs.push(['content', element('span', { 'data-checksum': 'left-out', text: `not checksummed: ${image.content_left_out}` })]);
    }
    const layout = image.content_layout;
    if (layout.regular) {
      const g = layout.geometry;
      pairs.push(['layout', element('span', { 'data-layout': 'regular' },
        `regular, ${g.cylinders} x ${g.heads} x ${g.sectors} x ${g.sector_bytes} `
        + '(cylinders x heads x sectors x bytes), as a raw sector image holds it')]);
    } else {
      // A reason that is a finding's id leads to that finding, which tells the rest.
      const found = new Set((image.findings || []).map((f) => f.id));
      const reasons = element('ul', { class: 'reasons' });
      for (const why of layout.not_regular) {
        const id = element('code', { text: why.id });
        const said = why.text !== null ? ` (${why.text})` : why.track !== null ? ` (track ${why.track})` : '';
        reasons.append(element('li', { 'data-not-regular': why.id },
          found.has(why.id) ? element('a', { href: `#${findingAnchor(image.index, why.id)}` }, id) : id, said));
      }
      pairs.push(['layout', element('div', { 'data-layout': 'not-regular' }, 'not regular, unlike a raw sector image:', reasons)]);
    }
    return pairs;
  }

  const kDiskWords = { program: 'program disk, cuts', data: 'data disk, cuts', none: 'not recognised' };

  function imageSection(image, written, laterNames) {
    const section = element('section', { class: 'image', 'data-index': image.index });
    // Bytes that are not text are shown as d88info escapes them.
    const decoded = image.header_read ? decodedName(image.name) : null;
    const name = image.header_read ? (decoded !== null ? decoded : image.name.text) : null;
    section.append(element('h3', {},
      `Image ${image.index}`, name === null ? '' : name === '' ? ' — no name' : ` — “${name}”`));
    if (!image.header_read) {
      section.append(facts([['offset', number(image.offset)]]),
        element('p', { text: 'Its header could not be read whole.' }));
      return section;
    }
    const media = image.media.name ? `${image.media.name} (${hex2(image.media.type)})` : `unknown (${hex2(image.media.type)})`;
    const protect = `${image.write_protect.protected ? 'write-protected' : 'not write-protected'} (${hex2(image.write_protect.byte)})`;
    let size = `${number(image.size_field)} bytes`;
    if (image.file_holds !== null && image.file_holds < image.size_field) {
      size += `; the file holds ${number(image.file_holds)} of them`;
    }
    section.append(facts([
      ['name', name === '' ? '(none)' : decoded === null ? `“${name}” (bytes that are not text)` : `“${name}”`],
      ['media', media],
      ['write protect', protect],
      ['offset', number(image.offset)],
      ['size', size],
      ['tracks', `${image.tracks.present} present, ${image.tracks.usable} usable`],
      ...checksumFacts(image),
    ]));
    section.append(element('h4', { text: 'Findings' }), findingsList(image.findings, image.index));
    const ex = image.d88extract;
    section.append(element('h4', {}, 'd88extract: ', element('span', { 'data-disk': ex.disk, text: kDiskWords[ex.disk] || ex.disk })));
    if (ex.disk === 'none') {
      const probes = element('ul', { class: 'probes' });
      for (const p of ex.probes) {
        probes.append(element('li', { 'data-probe': p.disk }, element('strong', { text: `${p.disk}: ` }), probeText(p)));
      }
      section.append(probes);
    } else {
      section.append(cutsTable(image, written, laterNames));
    }
    return section;
  }

  function show(job, result) {
    const { file } = job;
    const base = file.name.replace(/\.[^.]*$/, '') || file.name;
    const out = [];
    let doc = null;
    if (result.info.stopped === null) {
      try {
        doc = JSON.parse(utf8(result.info.out));
      } catch (error) {
        doc = null;
      }
    }
    out.push(element('h2', { text: file.name }));
    const entry = doc && doc.files && doc.files[0];
    if (!entry) {
      out.push(message(result.info.stopped !== null
        ? `d88info stopped on this file: ${result.info.stopped}.`
        : 'd88info gave no report on this file.', 'bad'));
    }
    if (entry && !entry.opened) out.push(message(`The file could not be opened: ${entry.error}.`, 'bad'));
    // A page and a module of different builds (one of them cached) disagree
    // on the report's layout: d88info's text below still says it all.
    const schemaKnown = !doc || doc.schema === kJsonSchema;
    if (!schemaKnown) {
      out.push(message(`This page reads d88info's JSON schema ${kJsonSchema}, and these tools wrote schema `
        + `${doc.schema}: reload the page. d88info's text is under "d88info's report" below.`, 'bad'));
    }
    const images = entry && entry.images ? entry.images : [];
    if (entry) {
      out.push(element('p', { 'data-summary': '' },
        `${number(file.size)} bytes, ${images.length} ${images.length === 1 ? 'image' : 'images'}.`));
    }
    if (file.size > kLargeFile) out.push(largeFileMessage(file));
    if (file.size === 0) {
      out.push(message('This file is empty: 0 bytes hold no disk image.'));
    } else if (job.looksText) {
      out.push(message('This is a text file, not a D88 disk image: a D88 file starts with a '
        + '688-byte binary header, which holds zero bytes that text never has.'));
    } else if (entry && images.length === 0) {
      out.push(message('No D88 disk image in this file: it is shorter than one image header (688 bytes).'));
    }
    if (entry && entry.read_error) {
      out.push(message(`The file could not be read to the end: ${entry.read_error}. The report stops there.`, 'bad'));
    }

    // The files as d88extract wrote them, and which image wrote each last.
    const written = new Map(result.files.map((f) => [f.name, f.bytes]));
    const recognised = images.filter((im) => im.header_read && im.d88extract && im.d88extract.disk !== 'none');
    if (result.files.length > 0) {
      out.push(element('div', { class: 'downloads' },
        downloadLink(result.zip, `${base}-files.zip`, `Download all ${result.files.length} files as .zip`, 'primary'),
        element('span', { text: `what d88extract writes for ${file.name}, byte for byte` })));
    } else if (entry && images.length > 0 && recognised.length === 0) {
      out.push(message('d88extract recognises no disk in this file, so it cuts no files. '
        + 'Below, each image says what stands where the texts of the program disk and the data disk should.'));
    }
    const stopped = result.extract.stopped !== null;
    if (stopped || result.extract.status !== 0) {
      out.push(message(stopped ? `d88extract stopped on this file: ${result.extract.stopped}.`
        : `d88extract ended with status ${result.extract.status}: ${shiftJis(result.extract.err).trim()}`, 'bad'));
    }

    for (const image of schemaKnown ? images : []) {
      const laterNames = new Map();
      for (const later of recognised) {
        if (later.index <= image.index) continue;
        for (const cut of later.d88extract.files) if (cut.cut) laterNames.set(cut.name, later.index);
      }
      try {
        out.push(imageSection(image, written, laterNames));
      } catch (error) {
        // A report laid out in a way this page does not know: d88info's text
        // below still says it all.
        out.push(element('section', { class: 'image' }, element('h3', { text: `Image ${image.index}` }),
          message(`This page cannot show d88info's report on this image (JSON schema ${doc.schema}); `
            + 'its text is under "d88info\'s report" below.', 'bad')));
      }
    }

    const console = shiftJis(result.extract.out) + shiftJis(result.extract.err);
    out.push(element('details', { class: 'console' },
      element('summary', { text: `d88extract's messages (exit status ${stopped ? '—' : result.extract.status})` }),
      element('pre', { 'data-console': 'd88extract', text: console || '(none)' })));
    out.push(element('p', { class: 'downloads', id: 'reports' },
      result.info.out.length > 0 ? downloadLink(result.info.out, `${base}.d88info.json`, 'd88info --json') : null,
      element('span', { text: 'the whole report, every place of every finding' })));
    out.push(element('details', { class: 'console' },
      element('summary', { text: 'd88info\'s report as the command line shows it' }),
      element('pre', { 'data-console': 'd88info', text: '…' })));
    report.replaceChildren(...out);
    reportBase = base;
  }

  // d88info's text view, which comes after the rest.
  let reportBase = '';
  function showText(text) {
    const pre = report.querySelector('pre[data-console="d88info"]');
    if (pre) pre.textContent = text.stopped !== null ? `d88info stopped: ${text.stopped}` : utf8(text.out) + utf8(text.err);
    const links = document.getElementById('reports');
    if (links && text.out.length > 0) {
      links.insertBefore(downloadLink(text.out, `${reportBase}.d88info.txt`, 'd88info, as text'), links.lastChild);
    }
  }

  // ---- input ---------------------------------------------------------------

  input.addEventListener('change', () => {
    if (!input.files || input.files.length === 0) return;
    const file = input.files[0];
    // Emptied, so that choosing the same file again is a change again.
    input.value = '';
    examine(file);
  });
  for (const type of ['dragenter', 'dragover']) {
    drop.addEventListener(type, (event) => {
      event.preventDefault();
      drop.classList.add('over');
    });
  }
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    const files = event.dataTransfer && event.dataTransfer.files;
    if (files && files.length > 0) examine(files[0]);
  });
  // A file dropped beside the zone is not opened by the browser in place of the page.
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => event.preventDefault());

  if (location.protocol === 'file:') {
    // Browsers start no Worker and fetch no module for a page opened as a file.
    say('This page needs to be served, not opened as a file: run a static server in its folder, '
      + 'such as python3 -m http.server -b 127.0.0.1 8000, and open http://127.0.0.1:8000/.', 'bad');
    input.disabled = true;
    return;
  }
  startWorker();
  toolsModule().then(() => { document.body.dataset.state = 'ready'; }, () => {});
})();
