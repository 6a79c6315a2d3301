// SPDX-License-Identifier: MIT
// The page: takes files from the file input or a drop, has the Worker run
// the tools on each in turn, and shows d88info's report on each with
// d88extract's files to take. The page only formats: every count, sentence
// and checksum comes from d88info's JSON (the file's name as the tools show
// it, and the limits of what it reports, among them), every file offered is
// d88extract's own output. Its own words come from words.js, in English or
// Japanese; which of a list it shows at once, from format.js.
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
  const kJsonSchema = 6;             // the schema of d88info's JSON this page reads
  const kDownloadNameBytes = 240;    // a download's name, in UTF-8 bytes: browsers cancel longer ones
  const kLongestSuffix = '.d88info.json';  // the longest ending a download's name is given

  let jobsStarted = 0;
  let current = null;  // the job running: { id, file, shown, started, ... }
  let queue = [];      // the files chosen together that wait their turn
  let batch = null;    // { started, count } of the files chosen together
  let urls = [];
  let shown = [];      // { job, result, text, section } of each file reported

  // ---- words ---------------------------------------------------------------

  const languages = Object.keys(kWords);
  const preferred = () => {
    for (const tag of navigator.languages || [navigator.language || 'en']) {
      const base = String(tag).toLowerCase().split('-')[0];
      if (languages.includes(base)) return base;
    }
    return 'en';
  };
  let lang = preferred();
  const w = (key, ...args) => {
    const word = kWords[lang][key];
    return typeof word === 'function' ? word(...args) : word;
  };

  // ---- small helpers -------------------------------------------------------

  function element(tag, props, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(props || {})) {
      if (value === null || value === undefined) continue;
      if (key === 'class') node.className = value;
      else if (key === 'text') node.textContent = value;
      else if (key.startsWith('data-') || key.startsWith('aria-') || key === 'role' || key === 'lang') {
        node.setAttribute(key, value);
      } else node[key] = value;
    }
    node.append(...parts(children));
    return node;
  }

  // A word's parts as nodes: text, nodes, ['code', text], ['a', href, text]
  // and lists of them.
  function parts(list) {
    const out = [];
    for (const part of list) {
      if (part === null || part === undefined || part === '') continue;
      if (part instanceof Node) out.push(part);
      else if (Array.isArray(part) && part[0] === 'code') out.push(element('code', { text: part[1] }));
      else if (Array.isArray(part) && part[0] === 'a') out.push(element('a', { href: part[1], text: part[2] }));
      else if (Array.isArray(part)) out.push(...parts(part));
      else out.push(document.createTextNode(String(part)));
    }
    return out;
  }

  // What d88info and d88extract say, in English whatever the page's language.
  const said = (text, tag) => element(tag || 'span', { lang: 'en', text });

  let numberFormat = new Intl.NumberFormat(lang);  // one: each toLocaleString makes its own
  const number = (n) => numberFormat.format(Number(n));
  number(0);  // its first use is slow: not while a report waits
  const sizeText = (bytes) => {
    if (bytes < 10 * 1024) return w('bytes', number(bytes), bytes);
    if (bytes < 10 * 1024 * 1024) return w('kib', (bytes / 1024).toFixed(0));
    return w('mib', (bytes / 1024 / 1024).toFixed(0));
  };
  const hex2 = (n) => '0x' + Number(n).toString(16).padStart(2, '0');
  const utf8 = (bytes) => new TextDecoder('utf-8').decode(bytes);
  // d88extract's console texts are Shift_JIS bytes, as in a pipe.
  const shiftJis = (bytes) => new TextDecoder('shift_jis').decode(bytes);

  const utf8Bytes = new TextEncoder();
  // A file's name as the start of its downloads' names: cut, on a
  // character's boundary, so that with the longest ending it gives it is
  // at most kDownloadNameBytes of UTF-8, the extension it is given kept.
  function downloadBase(name) {
    const room = kDownloadNameBytes - utf8Bytes.encode(kLongestSuffix).length;
    let out = '';
    let bytes = 0;
    for (const ch of name) {
      const size = utf8Bytes.encode(ch).length;
      if (bytes + size > room) break;
      out += ch;
      bytes += size;
    }
    return out;
  }

  // A name on the page: its shown form, isolated from the text around it.
  const nameNode = (text) => element('bdi', { class: 'name', text });

  function say(word, kind) {
    statusBox.replaceChildren(element('span', { class: kind || '' }, word));
  }

  function message(word, kind) {
    return element('p', { class: 'message ' + (kind || ''), role: kind === 'bad' ? 'alert' : null }, word);
  }

  function forgetDownloads() {
    for (const url of urls) URL.revokeObjectURL(url);
    urls = [];
  }

  // A name a browser would cancel the download of, without a word: empty,
  // longer than kDownloadNameBytes of UTF-8, or holding a path's separator
  // or a control character.
  const refusedName = (name) => name === '' || utf8Bytes.encode(name).length > kDownloadNameBytes
    || /[/\\\u0000-\u001f\u007f]/.test(name);

  // A link that saves `bytes` as `name`. Its blob URL is made when the link
  // is first pointed at, focused or clicked: each one costs the browser a
  // round trip, too many to make for every file before the report shows.
  // A download that cannot be made is said: one of a name the browser would
  // refuse is not started, and one whose blob URL no longer answers (it was
  // revoked) fails in the browser, is said, and gets a new URL. A download
  // the browser cancels for its own reasons tells the page nothing.
  function downloadLink(bytes, name, label, extraClass) {
    const link = element('a', {
      class: 'button ' + (extraClass || ''), href: '#', download: name, 'data-download': name,
    }, label);
    let url = null;
    const ready = () => {
      if (url !== null) return;
      url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      urls.push(url);
      link.href = url;
    };
    for (const type of ['pointerdown', 'mouseenter', 'focus']) link.addEventListener(type, ready);
    link.addEventListener('click', (event) => {
      ready();
      const saved = link.getAttribute('download');
      if (refusedName(saved)) {
        event.preventDefault();
        say(w('notSaved', nameNode(saved), w('nameRefused')), 'bad');
        return;
      }
      const tried = url;
      fetch(tried).then((response) => {
        response.body.cancel();
        return response.ok;
      }, () => false).then((answered) => {
        if (answered || url !== tried) return;
        url = null;
        ready();
        say(w('notSaved', nameNode(saved), w('bytesGone')), 'bad');
      });
    });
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

  // The Worker's script, d88web.js, fflate.js and worker.js together as a
  // blob: URL: a Worker started from one runs under this page's
  // Content-Security-Policy, which a Worker of its own URL would not.
  let workerScript = null;
  function workerUrl() {
    if (workerScript === null) {
      workerScript = Promise.all(['d88web.js', 'fflate.js', 'worker.js'].map((name) => fetch(name).then((r) => {
        if (!r.ok) throw new Error(`${name}: ${r.status}`);
        return r.text();
      }))).then((texts) => URL.createObjectURL(new Blob([texts.join('\n;\n')], { type: 'text/javascript' })));
    }
    return workerScript;
  }

  // Two Workers: one runs d88info --json and d88extract for the report,
  // the other d88info for its text, side by side. Each is ended once its
  // file is done (its instances of the tools go with it, at once, where a
  // collector of garbage would take its time) and a new one started; one
  // at work is ended when its file is no longer wanted, an idle one (perhaps
  // still starting) is kept.
  const lanes = { report: { worker: null, ready: null, busy: false }, text: { worker: null, ready: null, busy: false } };
  const texts = new Map();  // job id -> d88info's text, come before its report
  function startLane(lane) {
    lane.busy = false;
    lane.ready = Promise.all([workerUrl(), toolsModule()]).then(([url, module]) => {
      const mine = new Worker(url);
      lane.worker = mine;
      mine.postMessage({ type: 'module', module });
      mine.onmessage = onWorkerMessage;
      mine.onerror = (event) => {
        event.preventDefault();
        if (lane.worker !== mine) return;
        mine.terminate();
        lane.worker = null;
        if (current) fail(w('toolsFailed', nameNode(current.shown), said(event.message || w('workerFailed'))));
        else startLane(lane);
      };
      return mine;
    });
    lane.ready.catch((error) => say(w('notLoaded', String(error)), 'bad'));
    return lane.ready;
  }
  // Ends a lane's Worker when `always` or when it is at work, and starts another.
  function restartLane(lane, always) {
    if (!always && !lane.busy) return;
    if (lane.worker) lane.worker.terminate();
    lane.worker = null;
    startLane(lane);
  }
  const startWorkers = () => Promise.all([startLane(lanes.report), startLane(lanes.text)]);
  const stopWork = () => {
    restartLane(lanes.report, false);
    restartLane(lanes.text, false);
    texts.clear();
  };
  // The next file when both Workers are done with this one.
  const nextWhenIdle = () => {
    if (!lanes.report.busy && !lanes.text.busy) next();
  };

  function onWorkerMessage(event) {
    const data = event.data;
    if (data.type === 'text') {
      // A large file's text comes from the report's Worker, before its report.
      const fromReport = event.target === lanes.report.worker;
      if (!fromReport && event.target !== lanes.text.worker) return;
      const entry = shown.find((one) => one.job.id === data.id);
      if (entry) {
        entry.text = data.text;
        showText(entry);
      } else {
        texts.set(data.id, data.text);
      }
      if (fromReport) return;
      restartLane(lanes.text, true);
      nextWhenIdle();
      return;
    }
    if (event.target === lanes.text.worker && data.type === 'failed') {
      // The text is not had; the report says the rest.
      restartLane(lanes.text, true);
      nextWhenIdle();
      return;
    }
    if (event.target !== lanes.report.worker) return;
    if (!current || data.id !== current.id) return;
    if (data.type === 'progress') {
      // The bar is both tools' share of the work, each reading the file in
      // turn, so that it only grows: a tool that steps back in the file, or
      // the second tool starting at its beginning, does not move it back. A
      // large file's text is a third share.
      const phases = current.together ? ['d88info', 'd88extract', 'text'] : ['d88info', 'd88extract'];
      if (data.phase !== current.phase) current.furthest = 0;
      current.phase = data.phase;
      if (data.done >= 0) {
        current.furthest = Math.max(current.furthest || 0, Math.min(data.done, data.total));
        const share = data.total > 0 ? current.furthest / data.total : 0;
        const at = Math.max(0, phases.indexOf(data.phase));
        current.bar = Math.max(current.bar || 0, Math.min(1, (at + share) / phases.length));
        progressBar.value = current.bar;
        current.read = [current.furthest, data.total];
      }
      showProgress(current);
    } else if (data.type === 'done') {
      const job = current;
      const received = performance.now() - job.started;
      const entry = { job, result: data.result, text: texts.get(job.id) || null, section: null };
      texts.delete(job.id);
      shown.push(entry);
      entry.section = fileSection(entry);
      report.append(entry.section);
      showText(entry);
      const ms = performance.now() - job.started;
      document.body.dataset.lastMs = ms.toFixed(1);
      // Where the time went, for the browser test's log.
      document.body.dataset.timing = JSON.stringify({
        posted: Math.round(job.posted), worker: data.result.times, received: Math.round(received), shown: Math.round(ms),
      });
      endJob();
      if (batch.count > 1 && queue.length === 0) {
        say(w('allDone', batch.count, (performance.now() - batch.started).toFixed(0)));
      } else {
        say(w('done', nameNode(job.shown), ms.toFixed(0)));
      }
      if (queue.length === 0) document.body.dataset.state = 'done';
      restartLane(lanes.report, true);
      nextWhenIdle();
    } else if (data.type === 'failed') {
      fail(w('toolsFailed', nameNode(current.shown), said(data.message)));
    }
  }

  // What is running, what it has read, and for how long.
  function showProgress(job) {
    const seconds = Math.floor((performance.now() - job.started) / 1000);
    progressLabel.textContent = [w('phase')[job.phase] || job.phase,
      job.read ? w('readOf', sizeText(job.read[0]), sizeText(job.read[1])) : null,
      seconds > 0 ? w('seconds', seconds) : null].filter((part) => part).join(', ');
  }

  function endJob() {
    if (current) {
      clearTimeout(current.progressTimer);
      clearInterval(current.clock);
    }
    current = null;
    progressBox.hidden = true;
  }

  // The tools failed on the file running: said, and the next one taken.
  function fail(word) {
    endJob();
    say(word, 'bad');
    if (queue.length === 0) document.body.dataset.state = 'failed';
    restartLane(lanes.report, true);
    restartLane(lanes.text, false);
    next();
  }

  cancelButton.addEventListener('click', () => {
    if (!current) return;
    const name = current.shown;
    const left = queue.length;
    stopWork();
    endJob();
    queue = [];
    say([w('stopped', nameNode(name)), left > 0 ? w('stoppedMore', left) : '']);
    document.body.dataset.state = 'cancelled';
    input.focus();
  });

  // Files dropped or chosen while others are read: queued after them, and
  // said, rather than stopping the work in hand.
  function examineLater(files) {
    queue.push(...files);
    batch.count += files.length;
    say(w('queued', files.length, nameNode(current.shown)));
  }

  // Files chosen together: each reported in turn, below the one before.
  function examineAll(files) {
    if (current) {
      examineLater(files);
      return;
    }
    // A Worker still at work on earlier files (or their text) stops; an
    // idle one, perhaps still starting, is kept.
    endJob();
    stopWork();
    forgetDownloads();
    report.replaceChildren();
    shown = [];
    queue = [...files];
    batch = { started: performance.now(), count: files.length };
    document.body.dataset.state = 'working';
    next();
  }

  async function next() {
    if (current) return;
    if (queue.length === 0) {
      if (document.body.dataset.state === 'working') document.body.dataset.state = 'done';
      return;
    }
    const file = queue.shift();
    const started = performance.now();
    current = {
      // Named as the browser gives the name until d88info's JSON says how
      // the tools show it: text in a <bdi>, isolated from the words around it.
      id: ++jobsStarted, file, shown: file.name, started,
      n: batch.count - queue.length, phase: 'reading', read: null,
    };
    const mine = current;
    say(w('reading', nameNode(mine.shown), sizeText(file.size), mine.n, batch.count));
    progressBar.removeAttribute('value');
    showProgress(mine);
    mine.progressTimer = setTimeout(() => {
      if (current === mine) progressBox.hidden = false;
    }, kProgressAfter);
    mine.clock = setInterval(() => showProgress(mine), 1000);
    if (file.size > kLargeFile) progressBox.hidden = false;
    const [reportWorker, textWorker] = await Promise.all([lanes.report.ready, lanes.text.ready]);
    mine.posted = performance.now() - started;
    if (current === mine) {
      // A large file is read in blocks that one Worker keeps: its three runs
      // there share them, where two Workers would each read the file.
      const together = file.size > kLargeFile;
      mine.together = together;
      lanes.report.busy = true;
      reportWorker.postMessage({ id: mine.id, file, runs: together ? 'all' : 'report' });
      if (!together) {
        lanes.text.busy = true;
        textWorker.postMessage({ id: mine.id, file, runs: 'text' });
      }
    }
  }

  // ---- the report ----------------------------------------------------------

  function facts(pairs) {
    const dl = element('dl', { class: 'facts' });
    for (const [term, value] of pairs) {
      if (value === null || value === undefined) continue;
      dl.append(element('dt', {}, term), element('dd', {}, value));
    }
    return dl;
  }

  const findingAnchor = (job, index, id) => `file-${job.id}-image-${index}-${id}`;

  // Each kind of finding with its number of places, as d88info counted
  // them, and the places d88info kept: the first `first` (as its text view
  // gives them), the rest on demand.
  function findingsList(image, job, first) {
    const counts = image.finding_counts || {};
    const kinds = Object.keys(counts);
    if (kinds.length === 0) return element('p', {}, w('noFindings'));
    const kept = new Map(kinds.map((id) => [id, []]));
    for (const f of image.findings || []) if (kept.has(f.id)) kept.get(f.id).push(f);
    const list = element('ul', { class: 'findings' });
    for (const id of kinds) {
      const count = counts[id];
      const places = kept.get(id);
      const split = kFormat.places(count, places.length, first);
      const firstPlaces = element('ul', { class: 'places' });
      for (const f of places.slice(0, split.shown)) firstPlaces.append(element('li', {}, said(f.text)));
      if (split.more > 0) {
        // The rest is made when first opened: a hostile file keeps a
        // thousand places of each of many kinds in each of its images.
        const more = element('details', {}, element('summary', {}, w('more', number(split.more))));
        more.addEventListener('toggle', () => {
          if (!more.open || more.querySelector('ul')) return;
          const rest = element('ul', { class: 'places' });
          for (const f of places.slice(split.shown)) rest.append(element('li', {}, said(f.text)));
          if (split.onlyCounted > 0) rest.append(element('li', {}, w('moreInJson', number(split.onlyCounted))));
          more.append(rest);
        });
        firstPlaces.append(element('li', { class: 'more' }, more));
      }
      list.append(element('li', { 'data-finding': id, 'data-count': count, id: findingAnchor(job, image.index, id) },
        element('code', { class: 'finding-id', lang: 'en', text: id }), w('places', number(count), count), firstPlaces));
    }
    return list;
  }

  // The files of one recognised image, with links to what d88extract wrote.
  // A later image that cuts a file of the same name replaces it, as
  // d88extract does and d88info says; the earlier one then has no bytes to
  // offer.
  function cutsTable(image, written) {
    const caption = element('caption', { class: 'visually-hidden' }, w('image', image.index), ': ', w('disk')[image.d88extract.disk]);
    const table = element('table', { class: 'cuts' }, caption,
      element('thead', {}, element('tr', {},
        ...['file', 'length', 'crc', 'state', 'download'].map((key) => element('th', { scope: 'col' }, w(key))))));
    const body = element('tbody');
    for (const cut of image.d88extract.files) {
      let state;
      if (cut.outcome === 'not-cut') state = element('span', { class: 'notcut' }, w('notCut'), said(cut.reason.text));
      else if (cut.outcome === 'short') state = element('span', { class: 'short' }, w('short', number(cut.bytes)), said(cut.reason.text));
      else state = element('span', { class: 'whole' }, w('whole'));
      let link = '';
      if (cut.cut && cut.replaced_by !== null) {
        link = w('replacedBy', cut.replaced_by);
      } else if (cut.cut && written.has(cut.name)) {
        link = downloadLink(written.get(cut.name), cut.name, cut.name);
        link.setAttribute('aria-label', w('downloadOne', cut.name, number(cut.bytes)));
      }
      body.append(element('tr', { 'data-file': cut.name },
        element('th', { scope: 'row' }, element('code', { text: cut.name })),
        element('td', { class: 'num', text: number(cut.length) }),
        element('td', {}, element('code', { text: cut.crc32 || '' })),
        element('td', {}, state),
        element('td', {}, link)));
    }
    table.append(body);
    return element('div', { class: 'table-wrap' }, table);
  }

  // The checksum in record order, those of the content in logical order,
  // and whether a raw sector image holds the content, each with d88info's
  // own words for it; trailing data has none of them.
  function checksumFacts(image, job) {
    const record = image.record_checksum;
    if (!record) return [];
    const pairs = [[w('recordCrc'), element('span', { 'data-checksum': 'record' },
      element('code', { text: record.crc32 }), ' (', said(record.text), ')')]];
    const content = image.content_checksum;
    if (content) {
      const sums = element('span', { 'data-checksum': 'content' });
      // MD5 or SHA-1 is null where the tools' library refuses it.
      for (const kind of ['crc32', 'md5', 'sha1'].filter((k) => content[k] !== null)) {
        if (sums.childNodes.length > 0) sums.append(', ');
        sums.append(element('span', { class: 'sum' }, element('code', { text: kind }), ' ',
          element('code', { 'data-sum': kind, text: content[kind] })));
      }
      sums.append(' (', said(content.text), ')');
      pairs.push([w('content'), sums]);
    } else {
      pairs.push([w('content'), element('span', { 'data-checksum': 'left-out' },
        w('notChecksummed'), said(image.content_left_out))]);
    }
    // Where d88extract's reading of the bytes gives another content or layout
    // than the disk as meant, shown above: that reading's.
    const asRead = image.as_read;
    if (asRead) {
      const sums = asRead.content_checksum;
      pairs.push([w('asRead'), element('span', { 'data-as-read': '' },
        sums ? w('asReadContent', element('code', { 'data-as-read-sum': 'crc32', text: sums.crc32 }), number(sums.bytes))
          : [w('asReadLeftOut'), said(asRead.content_left_out)],
        element('span', { 'data-as-read-regular': String(asRead.regular) }, w('asReadLayout', asRead.regular)),
        w('asReadNote'))]);
    }
    const layout = image.content_layout;
    if (layout.regular) {
      pairs.push([w('layout'), said(layout.text, 'span')]);
      pairs[pairs.length - 1][1].dataset.layout = 'regular';
    } else {
      // A reason that is a finding's id leads to that finding, which tells the rest.
      const found = new Set(Object.keys(image.finding_counts || {}));
      const reasons = element('ul', { class: 'reasons' });
      for (const why of layout.not_regular) {
        const id = element('code', { lang: 'en', text: why.id });
        reasons.append(element('li', { 'data-not-regular': why.id },
          found.has(why.id) ? element('a', { href: `#${findingAnchor(job, image.index, why.id)}` }, id) : id,
          why.explanation !== null ? [' (', said(why.explanation), ')'] : ''));
      }
      pairs.push([w('layout'), element('div', { 'data-layout': 'not-regular' }, said(layout.text), reasons)]);
    }
    return pairs;
  }

  function imageSection(image, written, job, limits) {
    const section = element('section', { class: 'image', 'data-index': image.index });
    const name = image.header_read ? image.name.text : null;
    section.append(element('h3', {}, w('image', image.index),
      name === null ? '' : name === '' ? w('noName') : [' — “', nameNode(name), '”']));
    if (!image.header_read) {
      section.append(facts([[w('offset'), number(image.offset)]]), element('p', {}, w('headerUnread')));
      return section;
    }
    if (image.verdict) {
      section.append(element('p', { class: 'verdict', 'data-state': image.verdict.state },
        w('verdict', image.verdict, number)));
    }
    const media = `${image.media.name || w('unknown')} (${hex2(image.media.type)})`;
    const protect = `${image.write_protect.protected ? w('protected') : w('notProtected')} (${hex2(image.write_protect.byte)})`;
    let size = w('bytes', number(image.size_field), image.size_field);
    if (image.file_holds !== null && image.file_holds < image.size_field) size += w('fileHolds', number(image.file_holds));
    section.append(facts([
      [w('name'), name === '' ? w('nameNone') : ['“', nameNode(name), '”', image.name.form === 'bytes' ? w('nameBytes') : '']],
      [w('media'), media],
      [w('writeProtect'), protect],
      [w('offset'), number(image.offset)],
      [w('size'), size],
      [w('tracks'), w('tracksText', number(image.tracks.present), number(image.tracks.usable))],
      ...checksumFacts(image, job),
    ]));
    section.append(element('h4', {}, w('findings')), findingsList(image, job, limits.places_first));
    const ex = image.d88extract;
    section.append(element('h4', {}, element('code', { text: 'd88extract' }), ': ',
      element('span', { 'data-disk': ex.disk }, w('disk')[ex.disk] || ex.disk)));
    if (ex.disk === 'none') {
      const probes = element('ul', { class: 'probes' });
      for (const p of ex.probes) {
        probes.append(element('li', { 'data-probe': p.disk },
          element('strong', {}, w('probe')[p.disk] || p.disk, ': '), said(p.explanation || '')));
      }
      section.append(probes);
    } else {
      section.append(cutsTable(image, written));
    }
    return section;
  }

  // The report on one file, from its result; made again when the language changes.
  function fileSection(entry) {
    const { job, result } = entry;
    const { file } = job;
    const out = [];
    let doc = null;
    if (result.info.stopped === null) {
      try {
        doc = JSON.parse(utf8(result.info.out));
      } catch (error) {
        doc = null;
      }
    }
    const entryDoc = doc && doc.files && doc.files[0];
    // The bounds of what d88info reports: the places of a kind it gives
    // first, the images it reads a file as.
    const limits = (entryDoc && entryDoc.limits) || null;
    // The name as the tools show it, from here on in the page's messages too.
    if (entryDoc && typeof entryDoc.path_shown === 'string') job.shown = entryDoc.path_shown;
    // Downloads are named from the file's shown name, as safe as it.
    const base = downloadBase(job.shown.replace(/\.[^.]*$/, '') || job.shown);
    out.push(element('h2', {}, nameNode(job.shown)));
    if (!entryDoc) {
      out.push(message(result.info.stopped !== null ? w('infoStopped', stoppedText(result.info.stopped)) : w('noReport'), 'bad'));
    }
    if (entryDoc && !entryDoc.opened) out.push(message([w('notOpened'), said(entryDoc.error)], 'bad'));
    // A page and a module of different builds (one of them cached) disagree
    // on the report's layout: d88info's text below still says it all.
    const schemaKnown = !doc || doc.schema === kJsonSchema;
    if (!schemaKnown) out.push(message(w('schema', kJsonSchema, doc.schema), 'bad'));
    const images = entryDoc && entryDoc.images ? entryDoc.images : [];
    if (entryDoc) {
      out.push(element('p', { 'data-summary': '' },
        w('summary', number(typeof entryDoc.size === 'number' ? entryDoc.size : file.size), images.length)));
    }
    if (file.size > kLargeFile) {
      out.push(message(w('large', nameNode(job.shown), sizeText(file.size), limits && number(limits.images))));
    }
    if (entryDoc && entryDoc.read_error) out.push(message([w('readError'), said(entryDoc.read_error)], 'bad'));
    // What d88info says of the file itself: no D88 file, a raw sector image
    // read as one, trailing data after the images.
    if (entryDoc && entryDoc.not_d88) out.push(message(said(entryDoc.not_d88)));
    if (entryDoc && limits && Object.keys(entryDoc.finding_counts || {}).length > 0) {
      out.push(element('h3', {}, w('fileFindings')), findingsList({ ...entryDoc, index: 'file' }, job, limits.places_first));
    }

    // The files as d88extract wrote them, and which image wrote each last.
    const written = new Map(result.files.map((f) => [f.name, f.bytes]));
    const recognised = images.filter((im) => im.header_read && im.d88extract && im.d88extract.disk !== 'none');
    if (result.files.length > 0) {
      const names = kFormat.zipNames(result.files.map((f) => f.name));
      const zip = downloadLink(result.zip, `${base}-files.zip`, w('zip', result.files.length, names), 'primary');
      const describedBy = `file-${job.id}-zip`;
      zip.setAttribute('aria-describedby', describedBy);
      out.push(element('div', { class: 'downloads' }, zip, element('span', { id: describedBy }, w('zipFor', nameNode(job.shown)))));
    } else if (entryDoc && images.length > 0 && recognised.length === 0) {
      out.push(message(w('nothingCut')));
    }
    const stopped = result.extract.stopped !== null;
    if (stopped || result.extract.status !== 0) {
      out.push(message(stopped ? w('extractStopped', stoppedText(result.extract.stopped))
        : [w('extractStatus', result.extract.status), said(shiftJis(result.extract.err).trim())], 'bad'));
    }

    for (const image of schemaKnown ? images : []) {
      try {
        out.push(imageSection(image, written, job, limits));
      } catch (error) {
        // A report laid out in a way this page does not know: d88info's text
        // below still says it all.
        out.push(element('section', { class: 'image' }, element('h3', {}, w('image', image.index)),
          message(w('cannotShow', doc.schema), 'bad')));
      }
    }

    const console = shiftJis(result.extract.out) + shiftJis(result.extract.err);
    out.push(element('details', { class: 'console' },
      element('summary', {}, w('console', stopped ? '—' : result.extract.status)),
      console ? element('pre', { 'data-console': 'd88extract', lang: 'ja', text: console })
        : element('pre', { 'data-console': 'd88extract' }, w('none'))));
    out.push(element('p', { class: 'downloads', 'data-reports': '' },
      result.info.out.length > 0 ? downloadLink(result.info.out, `${base}.d88info.json`, w('jsonLink')) : null,
      element('span', {}, w('reports'))));
    out.push(element('details', { class: 'console' },
      element('summary', {}, w('textReport')),
      element('pre', { 'data-console': 'd88info', lang: 'en', text: '…' })));
    const section = element('section', { class: 'file', 'data-file-index': shown.indexOf(entry) }, ...out);
    entry.base = base;
    return section;
  }

  // Why a tool stopped: out of memory, or Emscripten's own words.
  const stoppedText = (why) => (why.memory ? w('outOfMemory', why.memory) : why.text);

  // d88info's text view, which comes after the rest.
  function showText(entry) {
    const { text, section } = entry;
    if (text === null || !section) return;
    section.dataset.text = 'shown';
    section.dataset.textMs = (performance.now() - entry.job.started).toFixed(0);
    const pre = section.querySelector('pre[data-console="d88info"]');
    if (pre) pre.textContent = text.stopped !== null ? w('textStopped') + stoppedText(text.stopped) : utf8(text.out) + utf8(text.err);
    const links = section.querySelector('[data-reports]');
    if (links && text.out.length > 0 && !links.querySelector('a[download$=".d88info.txt"]')) {
      links.insertBefore(downloadLink(text.out, `${entry.base}.d88info.txt`, w('textLink')), links.lastChild);
    }
  }

  // ---- the page's own words ------------------------------------------------

  const version = document.body.dataset.version;
  function showWords() {
    document.documentElement.lang = lang;
    document.title = w('title');
    $('heading').replaceChildren(...parts(w('heading', element('span', { class: 'version', text: version }))));
    $('intro').replaceChildren(...parts(w('intro')));
    $('private').replaceChildren(element('strong', {}, w('privateLead')), ...parts([w('privateRest')]));
    $('drop-title').textContent = w('dropTitle');
    $('drop-hint').textContent = w('dropHint');
    input.setAttribute('aria-label', w('chooseLabel'));
    $('progress-label').textContent = w('working');
    cancelButton.textContent = w('cancel');
    $('footer-text').replaceChildren(...parts(w('footer')));
    $('language-label').textContent = w('switchTo');
    for (const button of document.querySelectorAll('#languages button')) {
      button.setAttribute('aria-pressed', String(button.dataset.lang === lang));
    }
    numberFormat = new Intl.NumberFormat(lang);
  }

  function setLanguage(next) {
    if (next === lang || !languages.includes(next)) return;
    lang = next;
    try {
      localStorage.setItem('d88web-language', lang);
    } catch (error) {
      // Storage refused: the choice lasts for this visit.
    }
    showWords();
    // The reports again, in the new language; their downloads stay.
    for (const entry of shown) {
      const section = fileSection(entry);
      entry.section.replaceWith(section);
      entry.section = section;
      showText(entry);
    }
    if (current) showProgress(current);
  }

  try {
    const kept = localStorage.getItem('d88web-language');
    if (languages.includes(kept)) lang = kept;
  } catch (error) {
    // No storage: the browser's languages decide.
  }
  const switcher = $('languages');
  for (const code of languages) {
    const button = element('button', { type: 'button', 'data-lang': code, lang: code }, kWords[code].language);
    button.addEventListener('click', () => setLanguage(code));
    switcher.append(button);
  }
  showWords();

  // ---- input ---------------------------------------------------------------

  input.addEventListener('change', () => {
    if (!input.files || input.files.length === 0) return;
    const files = [...input.files];
    // Emptied, so that choosing the same files again is a change again.
    input.value = '';
    examineAll(files);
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
    if (files && files.length > 0) examineAll([...files]);
  });
  // A file dropped beside the zone is not opened by the browser in place of the page.
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => event.preventDefault());

  if (location.protocol === 'file:') {
    // Browsers start no Worker and fetch no module for a page opened as a file.
    say(w('served'), 'bad');
    input.disabled = true;
    return;
  }
  startWorkers().then(() => { document.body.dataset.state = 'ready'; }, () => {});

  // Kept for use offline where a service worker may run: on localhost and
  // over HTTPS.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    // The worker of this page's build: a new build's page registers its own,
    // fetched past the HTTP cache.
    const build = encodeURIComponent(document.body.dataset.build);
    navigator.serviceWorker.register(`sw.js?v=${build}`, { updateViaCache: 'none' }).then(() => navigator.serviceWorker.ready).then(() => {
      document.body.dataset.offline = 'ready';
    }, () => {});
  }
})();
