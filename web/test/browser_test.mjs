// SPDX-License-Identifier: MIT
// The page in a real browser (Debian's chromium, driven by puppeteer-core):
// each case goes in through the page's own <input type=file>; the report's
// text is checked, every offered file and every member of the zip is
// compared byte for byte with what the native d88extract writes for the same
// file, every field the page shows (each image's checksums and layout among
// them) is compared value for value with what the native d88info's JSON
// says, on every seed image, no request may leave for anything but the
// page's own files, the data disk is timed, and each case leaves a screenshot.
//
//   node web/test/browser_test.mjs --page build-web/page --tool build/d88extract \
//     --images build/ci-images --out build/web-test
//
// --images is a folder of d88_fuzz_seeds' files (program.d88, data.d88,
// data-truncated.d88, data-without-tracks-then-program.d88, shared-track.d88,
// hostile-shared-pairs.d88, damaged-size-one.d88).
import { execFileSync, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import vm from 'node:vm';
import { unzipSync } from 'fflate';
import puppeteer from 'puppeteer-core';

const kDataDiskBudgetMs = 200;
const kPageBudgetBytes = 1.5 * 1024 * 1024;
const kCaseTimeoutMs = 60000;
const kBrowserMemory = 256 * 1024 * 1024;  // bytes the browser's processes take for a hostile layout
const kHostileBound = 3;   // times the native tools' time a hostile layout may take in the page
// What starting a Worker and its module costs the page once a file, which a
// native run does not pay: on the smallest layouts it is most of the time.
const kStartAllowanceMs = 200;

function options() {
  const out = {
    page: 'build-web/page', tool: 'build/d88extract', info: 'build/d88info', images: 'build/ci-images',
    out: 'build/web-test', chromium: process.env.CHROMIUM || '/usr/bin/chromium', hostile: null,
  };
  const args = process.argv.slice(2);
  for (let i = 0; i < args.length; i += 2) {
    const key = args[i].replace(/^--/, '');
    if (!(key in out) || i + 1 >= args.length) {
      console.error('usage: browser_test.mjs [--page DIR] [--tool D88EXTRACT] [--info D88INFO] [--images DIR] [--out DIR] [--chromium PATH] [--hostile D88_HOSTILE_FILES]');
      process.exit(2);
    }
    out[key] = path.resolve(args[i + 1]);
  }
  return out;
}

const opts = options();
// The maker of the hostile layouts at full size, beside the tools by default.
opts.hostile = opts.hostile || path.join(path.dirname(opts.tool), 'tests', 'd88_hostile_files');
const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
let failures = 0;
function check(ok, what, detail) {
  if (ok) {
    console.log(`  ok   ${what}`);
  } else {
    failures += 1;
    console.log(`  FAIL ${what}${detail ? `\n       ${detail}` : ''}`);
  }
}

// Where two byte strings first differ, for a failure's message.
function firstDifference(want, got) {
  const n = Math.min(want.length, got.length);
  for (let i = 0; i < n; ++i) {
    if (want[i] !== got[i]) return `byte ${i}: wanted ${want[i].toString(16)}, got ${got[i].toString(16)}`;
  }
  return want.length === got.length ? null : `lengths ${want.length} and ${got.length}`;
}

// The browser's processes: its own and every one below it.
function browserProcesses() {
  const root = browser.process().pid;
  const parent = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      parent.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch (error) {
      // Gone meanwhile.
    }
  }
  const mine = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, ppid] of parent) {
      if (!mine.has(pid) && mine.has(ppid)) {
        mine.add(pid);
        grew = true;
      }
    }
  }
  return [...mine];
}

// The largest memory of the browser's processes together (their
// proportional set sizes, which count a shared page once) and of one of
// them, sampled every 50 ms until stop().
function memoryPeak() {
  const peak = { total: 0, largest: 0 };
  const sample = () => {
    let total = 0;
    for (const pid of browserProcesses()) {
      try {
        const kb = Number(/^Pss:\s+(\d+)/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))[1]);
        total += kb * 1024;
        peak.largest = Math.max(peak.largest, kb * 1024);
      } catch (error) {
        // Gone meanwhile.
      }
    }
    peak.total = Math.max(peak.total, total);
  };
  sample();
  const timer = setInterval(sample, 50);
  return { stop: () => { clearInterval(timer); sample(); return peak; } };
}

// A download's bytes once it has landed, or none after 10 s.
async function waitForFile(target) {
  const deadline = Date.now() + 10000;
  while (!fs.existsSync(target) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
  await new Promise((r) => setTimeout(r, 100));
  return fs.existsSync(target) ? fs.readFileSync(target) : Buffer.alloc(0);
}

// ---- the files of each case ----------------------------------------------

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'd88web-test-'));
fs.mkdirSync(opts.out, { recursive: true });
const seed = (name) => path.join(opts.images, name);
const made = (name, bytes) => {
  const file = path.join(work, 'inputs', name);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, bytes);
  return file;
};
// A full 2D data disk, 80 tracks of 16 sectors of 256 bytes, as a real one
// is laid out: the data disk's text at byte 2 of C0 H0 R2, and every other
// byte from the sector's place.
function fullDataDisk() {
  const kHeader = 0x2b0;
  const kRecord = 16 + 256;
  const size = kHeader + 80 * 16 * kRecord;
  const disk = Buffer.alloc(size);
  disk.write('FULL DATA', 0, 'latin1');
  disk.writeUInt8(0x00, 0x1b);                 // media: 2D
  disk.writeUInt32LE(size, 0x1c);
  for (let track = 0; track < 80; ++track) {
    const start = kHeader + track * 16 * kRecord;
    disk.writeUInt32LE(start, 0x20 + track * 4);
    for (let r = 1; r <= 16; ++r) {
      const at = start + (r - 1) * kRecord;
      disk.writeUInt8(track >> 1, at);
      disk.writeUInt8(track & 1, at + 1);
      disk.writeUInt8(r, at + 2);
      disk.writeUInt8(1, at + 3);                // N = 1: 256 bytes
      disk.writeUInt16LE(16, at + 4);            // records in the track
      disk.writeUInt16LE(256, at + 14);
      for (let i = 0; i < 256; ++i) disk[at + 16 + i] = (track * 7 + r * 13 + i) & 0xff;
      if (track === 0 && r === 2) disk.write('WELCOME TO', at + 16 + 2, 'latin1');
    }
  }
  return disk;
}
const fullDataFile = made('full-data.d88', fullDataDisk());
// The program disk named in Shift_JIS: "ゲーム ディスク" (a space between).
const japaneseFile = (() => {
  const disk = fs.readFileSync(seed('program.d88'));
  const name = Buffer.from([0x83, 0x51, 0x81, 0x5b, 0x83, 0x80, 0x20, 0x83, 0x66, 0x83, 0x42, 0x83, 0x58, 0x83, 0x4e]);
  disk.fill(0, 0, 17);
  name.copy(disk, 0);
  return made('japanese.d88', disk);
})();
// The program disk with its text in lower case: not recognised.
const lowerCaseFile = (() => {
  const disk = fs.readFileSync(seed('program.d88'));
  const at = disk.indexOf('PUSH SPACE KEY', 0, 'latin1');
  disk.write('push space key', at, 'latin1');
  return made('lower-case.d88', disk);
})();
const textFile = made('notes.txt', 'This is not a disk image.\n'.repeat(400));
const emptyFile = made('empty.d88', new Uint8Array(0));
// 200 MB of data disks back to back, of which the tools read the first 64.
const bigFile = path.join(work, 'inputs', 'big.d88');
{
  const disk = fs.readFileSync(seed('data.d88'));
  const fd = fs.openSync(bigFile, 'w');
  for (let size = 0; size < 200 * 1000 * 1000; size += disk.length) fs.writeSync(fd, disk);
  fs.closeSync(fd);
}

// 164 tracks (as many as a header holds) of 16 sectors 1.2 MiB apart, 205 MB:
// both tools read the whole file, in blocks, a track at a time.
const kSpreadTracks = 164;
const spreadFile = path.join(work, 'inputs', 'spread.d88');
{
  const kApart = Math.floor(1.2 * 1024 * 1024);
  const header = Buffer.alloc(0x2b0);
  header.write('SPREAD', 0, 'latin1');
  const size = 0x2b0 + (kSpreadTracks - 1) * kApart + 16 * 272;
  header.writeUInt32LE(size, 0x1c);
  const fd = fs.openSync(spreadFile, 'w');
  for (let track = 0; track < kSpreadTracks; ++track) {
    const start = 0x2b0 + track * kApart;
    header.writeUInt32LE(start, 0x20 + track * 4);
    const records = Buffer.alloc(16 * 272);
    for (let r = 1; r <= 16; ++r) {
      const at = (r - 1) * 272;
      records.writeUInt8(track >> 1, at);
      records.writeUInt8(track & 1, at + 1);
      records.writeUInt8(r, at + 2);
      records.writeUInt8(1, at + 3);
      records.writeUInt16LE(16, at + 4);
      records.writeUInt16LE(256, at + 14);
      records.fill((track + r) & 0xff, at + 16, at + 272);
    }
    fs.writeSync(fd, records, 0, records.length, start);
  }
  fs.writeSync(fd, header, 0, header.length, 0);
  fs.closeSync(fd);
}

// The page's own words, loaded from its words.js (named for its content,
// words.HASH.js) as the page loads them: what the page should say of each
// field, in each language.
const kPageWordsFile = fs.readdirSync(opts.page).find((name) => /^words(\.[0-9a-f]{12})?\.js$/.test(name));
const kPageWords = vm.runInNewContext(`${fs.readFileSync(path.join(opts.page, kPageWordsFile), 'utf8')}\n;kWords`, {});
// A word's parts as the page's text.
const flat = (word) => (Array.isArray(word) ? word.map(flat).join('') : String(word));

// The native tools' time on a file, as the page runs them: d88info --json,
// d88extract and d88info, beside it on its name; the best of `runs`, on a
// machine others share.
function nativeMs(file, runs) {
  const timed = (command, args) => {
    const t = process.hrtime.bigint();
    spawnSync(command, args, { cwd: path.dirname(file), stdio: 'ignore' });
    return Number(process.hrtime.bigint() - t) / 1e6;
  };
  let best = Infinity;
  for (let run = 0; run < runs; ++run) {
    const out = fs.mkdtempSync(path.join(work, 'native-'));
    const name = path.basename(file);
    best = Math.min(best, timed(opts.info, ['--json', '--', name]) + timed(opts.tool, ['-C', out, '--', name])
      + timed(opts.info, ['--', name]));
    fs.rmSync(out, { recursive: true, force: true });
  }
  return best;
}

// What the native d88extract writes for a file: name -> bytes.
function nativeFiles(file) {
  const dir = fs.mkdtempSync(path.join(work, 'native-'));
  execFileSync(opts.tool, ['-C', dir, '--', file], { stdio: ['ignore', 'ignore', 'ignore'] });
  const out = new Map();
  for (const name of fs.readdirSync(dir).sort()) out.set(name, fs.readFileSync(path.join(dir, name)));
  return out;
}

// ---- the server: the page's own files, on 127.0.0.1 only -----------------

// The page's files, in their folders (docs/json.html): those of every build
// the test serves.
const pageFiles = (dir) => fs.readdirSync(dir, { recursive: true })
  .filter((name) => fs.statSync(path.join(dir, name)).isFile());
const ownFiles = new Set(pageFiles(opts.page));
let pageDir = opts.page;  // the build served
const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.md': 'text/plain; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8', '.png': 'image/png',
};
const served = [];
let serverDown = false;     // the offline case: every request refused
let refusedWhileDown = 0;
const server = http.createServer((request, response) => {
  if (serverDown) {
    refusedWhileDown += 1;
    request.socket.destroy();
    return;
  }
  const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname).replace(/^\/+/, '') || 'index.html';
  served.push(name);
  if (!ownFiles.has(name)) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'Content-Type': kTypes[path.extname(name)] || 'application/octet-stream' });
  response.end(fs.readFileSync(path.join(pageDir, name)));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

// ---- the browser ---------------------------------------------------------

const userData = fs.mkdtempSync(path.join(work, 'chromium-'));
const downloads = path.join(work, 'downloads');
fs.mkdirSync(downloads);
const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({
  executablePath: opts.chromium, headless: true, userDataDir: userData, args, protocolTimeout: 60000,
});

// The footer's README link opens a page, the README rendered, at its
// install section, and its links to the other documents open their pages.
async function readmePage() {
  const tab = await browser.newPage();
  const errors = [];
  tab.on('console', (msg) => { if (msg.type() === 'error') errors.push(msg.text()); });
  tab.on('pageerror', (error) => errors.push(String(error)));
  const response = await tab.goto(`${origin}/README.html#install`, { waitUntil: 'load' });
  const got = await tab.evaluate(() => {
    const target = document.getElementById(location.hash.slice(1));
    const top = target ? target.getBoundingClientRect().top : null;
    return {
      heading: target ? `${target.tagName} ${target.textContent}` : null,
      atTop: top !== null && top > -2 && top < window.innerHeight / 2 && window.scrollY > 0,
      code: document.querySelectorAll('pre code').length,
      markdown: /^#+ |^```/m.test(document.body.innerText),
      styled: getComputedStyle(document.body).maxWidth !== 'none',
      docs: [...document.querySelectorAll('a[href^="docs/"]')].map((a) => a.getAttribute('href')),
    };
  });
  check(response.ok() && /^text\/html/.test(response.headers()['content-type']) && got.heading === 'H2 Install'
    && got.atTop && got.code > 0 && !got.markdown && got.styled,
  'the README link opens the README as a page, at its install section', JSON.stringify(got));
  const docs = [...new Set(got.docs.map((href) => href.replace(/#.*$/, '')))];
  const opened = [];
  for (const href of docs) {
    const one = await tab.goto(`${origin}/${href}`, { waitUntil: 'load' });
    opened.push(one.ok() && /^text\/html/.test(one.headers()['content-type']) && (await tab.$('main h1')) !== null);
  }
  check(docs.length >= 3 && docs.every((href) => href.endsWith('.html')) && opened.every((ok) => ok),
    'its links to the other documents open their pages', docs.join(' '));
  check(errors.length === 0, 'the README\'s pages load without an error', errors.join(' '));
  await tab.close();
}

// A download that cannot be made is said in the status, in the page's
// language: a name browsers refuse (241 bytes, one past the longest the page
// gives) is not saved, and a download whose blob URL was revoked fails in
// the browser and is said. With `saves`, a name of 240 bytes is saved, and
// the revoked link saves its file at the next click.
async function downloadFailuresSaid(tab, label, words, saves) {
  const sel = '#report tr[data-file] a[data-download]';
  const name = await tab.$eval(sel, (a) => a.getAttribute('download'));
  const save = async (as) => {
    const target = path.join(downloads, as);
    fs.rmSync(target, { force: true });
    await tab.click(sel);
    return waitForFile(target);
  };
  const refused = 'x'.repeat(241);
  await tab.$eval(sel, (a, long) => a.setAttribute('download', long), refused);
  await tab.click(sel);
  const status = await tab.$eval('#status', (el) => el.innerText);
  check(status.includes(refused) && words.refused.test(status), `${label}: a 241-byte name is not saved, and said`, status);
  if (saves) {
    const longest = 'x'.repeat(240);
    await tab.$eval(sel, (a, long) => a.setAttribute('download', long), longest);
    const saved = await save(longest);
    check(saved.length > 0, `${label}: a 240-byte name is saved`);
  }
  await tab.evaluate(() => { document.getElementById('status').textContent = ''; });
  await tab.$eval(sel, (a, own) => {
    a.setAttribute('download', own);
    a.focus();
    URL.revokeObjectURL(a.href);
  }, name);
  await tab.click(sel);
  const said = await tab.waitForFunction((source) => new RegExp(source).test(document.getElementById('status').innerText),
    { timeout: 5000 }, words.gone.source).then(() => true, () => false);
  check(said, `${label}: a download whose bytes are gone is said`, await tab.$eval('#status', (el) => el.innerText));
  if (saves) {
    const saved = await save(name);
    check(saved.length > 0, `${label}: and the next click saves ${name}`);
  }
}

let status = 1;
try {
  let page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 900 });
  const foreign = [];
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = request.url();
    const own = url.startsWith(origin + '/') && ownFiles.has(new URL(url).pathname.slice(1) || 'index.html');
    if (own || url.startsWith('blob:') || url.startsWith('data:')) {
      request.continue();
    } else {
      foreign.push(url);
      request.abort();
    }
  });
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  // The page's Content-Security-Policy stops a request before it is made;
  // that it was tried still counts.
  page.on('console', (msg) => {
    if (/Refused to (connect|load)/.test(msg.text())) foreign.push(msg.text());
  });
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });

  await page.goto(`${origin}/`, { waitUntil: 'load' });
  await page.waitForFunction(() => document.body.dataset.state === 'ready');

  // axe-core over the page as it stands: no violation of any level.
  async function axeCheck(label) {
    await page.evaluate(`${axeSource}\n;undefined`);
    const violations = await page.evaluate(async () => (await axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag2aaa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'] },
      resultTypes: ['violations'],
    })).violations.map((v) => `${v.id} (${v.impact}): ${v.nodes.slice(0, 3).map((node) => node.target.join(' ')).join('; ')}`));
    check(violations.length === 0, `axe-core finds no violation on ${label}`, violations.join('\n       '));
  }
  await axeCheck('the empty page');

  console.log('page');
  const weight = [...ownFiles].filter((f) => /\.(js|wasm)$/.test(f))
    .reduce((sum, f) => sum + fs.statSync(path.join(opts.page, f)).size, 0);
  check(weight <= kPageBudgetBytes, `WASM and JS total ${weight} bytes, at most ${kPageBudgetBytes}`);
  const intro = await page.$eval('#private', (el) => el.innerText);
  check(/Nothing leaves this machine/.test(intro), 'the page says that nothing leaves the machine');
  check(await page.$eval('a[href="README.html#install"]', (el) => el.textContent.length > 0),
    'a link to the README\'s install section');
  await readmePage();
  // The licences open as text in the browser, not as downloads.
  {
    const licences = await page.$$eval('footer a', (as) => as.map((a) => a.getAttribute('href'))
      .filter((href) => /LICENSE/.test(href)));
    check(licences.length === 2 && licences.every((href) => href.endsWith('.txt')),
      'the footer\'s licences are .txt files', licences.join(' '));
    // Each a .txt file, which a static server sends as text for the
    // browser to show, holding its licence.
    const texts = await page.evaluate(async (hrefs) => Promise.all(hrefs.map(async (href) => {
      const response = await fetch(href);
      return response.ok ? response.text() : '';
    })), licences);
    check(texts.length === 2 && texts.every((text) => /Permission is hereby granted/.test(text))
      && await page.$$eval('footer a', (as) => as.every((a) => !a.hasAttribute('download'))),
    'each licence link opens its text, not a download');
  }
  // The drop zone's dashed border stands out from the white inside and
  // around it: a contrast of at least 3:1.
  {
    const colours = await page.$eval('#drop', (el) => [getComputedStyle(el).borderTopColor, getComputedStyle(el).backgroundColor]);
    const luminance = (css) => {
      const [r, g, b] = css.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number).map((v) => {
        const c = v / 255;
        return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const [edge, inside] = colours.map(luminance);
    const ratio = (Math.max(edge, inside, 1) + 0.05) / (Math.min(edge, inside) + 0.05);
    check(ratio >= 3, `the drop zone's border has a contrast of ${ratio.toFixed(2)}:1 against white, at least 3:1`, colours.join(' '));
  }
  const order = [];
  for (let i = 0; i < 3; ++i) {
    await page.keyboard.press('Tab');
    order.push(await page.evaluate(() => {
      const el = document.activeElement;
      return el.id || `${el.tagName.toLowerCase()}:${el.dataset.lang || ''}`;
    }));
  }
  check(JSON.stringify(order) === JSON.stringify(['button:en', 'button:ja', 'file']),
    'Tab reaches the language switch, then the file input', order.join(' '));
  check(await page.evaluate(() => {
    const inputEl = document.getElementById('file');
    return inputEl.labels.length > 0 && inputEl.labels[0].id === 'drop';
  }), 'the drop zone is the file input\'s label');

  let input = await page.$('#file');

  // Puts `file` through the file input and waits for the page to finish.
  async function settle(file) {
    const finished = await page.waitForFunction(() => ['done', 'failed'].includes(document.body.dataset.state),
      { timeout: kCaseTimeoutMs }).then(() => true, () => false);
    check(finished, `${path.basename(file)} is done within ${kCaseTimeoutMs / 1000} s`);
  }

  async function choose(file) {
    await page.evaluate(() => { document.body.dataset.state = 'waiting'; });
    await input.uploadFile(file);
    await settle(file);
    return page.evaluate(() => ({
      state: document.body.dataset.state,
      ms: Number(document.body.dataset.lastMs),
      timing: document.body.dataset.timing,
      text: document.getElementById('report').innerText,
      status: document.getElementById('status').innerText,
    }));
  }

  // The bytes behind a download link, read in the page.
  async function linkBytes(selector) {
    const b64 = await page.$eval(selector, async (a) => {
      a.focus();
      const bytes = new Uint8Array(await (await fetch(a.href)).arrayBuffer());
      let s = '';
      for (const b of bytes) s += String.fromCharCode(b);
      return btoa(s);
    });
    return Buffer.from(b64, 'base64');
  }

  // Every file d88extract writes is offered by itself and in the zip, with
  // the same bytes, and nothing else is.
  async function sameAsNative(file, label) {
    const want = nativeFiles(file);
    const offered = await page.$$eval('#report tr[data-file] a[data-download]', (as) => as.map((a) => a.dataset.download));
    check(JSON.stringify([...new Set(offered)].sort()) === JSON.stringify([...want.keys()]),
      `${label}: the files offered are d88extract's ${want.size}`, `offered ${offered.join(' ')}; native ${[...want.keys()].join(' ')}`);
    let same = 0;
    for (const [name, bytes] of want) {
      const sel = `#report tr[data-file="${name}"] a[data-download]`;
      if (!(await page.$(sel))) continue;
      const got = await linkBytes(sel);
      const diff = firstDifference(bytes, got);
      if (diff === null) same += 1;
      else check(false, `${label}: ${name} as d88extract writes it`, diff);
    }
    check(same === want.size, `${label}: ${same} of ${want.size} downloads byte for byte as d88extract's`);
    if (want.size === 0) {
      check(!(await page.$('#report a[download$=".zip"]')), `${label}: no zip when nothing is cut`);
      return want;
    }
    const members = unzipSync(new Uint8Array(await linkBytes('#report a[download$=".zip"]')));
    const names = Object.keys(members).sort();
    check(JSON.stringify(names) === JSON.stringify([...want.keys()]), `${label}: the zip holds d88extract's files`,
      `zip ${names.join(' ')}`);
    const bad = names.filter((n) => !want.has(n) || firstDifference(want.get(n), members[n]) !== null);
    check(bad.length === 0, `${label}: every zip member byte for byte as d88extract's`, bad.join(' '));
    return want;
  }

  // The report offered for download is what the native d88info writes, run
  // beside the file on its name.
  async function sameReportAsNative(file, label) {
    const cwd = path.dirname(file);
    const name = path.basename(file);
    for (const [args, link] of [[['--json'], '.d88info.json'], [[], '.d88info.txt']]) {
      const want = execFileSync(opts.info, [...args, '--', name], { cwd });
      await page.waitForSelector(`#report a[download$="${link}"]`);
      const got = await linkBytes(`#report a[download$="${link}"]`);
      check(firstDifference(want, got) === null, `${label}: d88info${args.map((a) => ' ' + a).join('')} as the native tool writes it`,
        firstDifference(want, got));
    }
  }

  // What the native d88info reports of `file`, run beside it on its name.
  function nativeReport(file) {
    return JSON.parse(execFileSync(opts.info, ['--json', '--', path.basename(file)],
      { cwd: path.dirname(file), maxBuffer: 1 << 30 }));
  }

  // Each image on the page says what the native d88info's JSON says, in its
  // words: each kind of finding with d88info's count (not the places kept),
  // each probe's explanation, the CRC-32 in record order and the content's
  // CRC-32, MD5 and SHA-1 with the JSON's text for them, or why it has none,
  // and the layout's text with each reason's id and explanation, a
  // finding's id leading to that finding.
  async function sameChecksumsAsNative(file, label, within = '#report') {
    const images = nativeReport(file).files[0].images;
    const shown = await page.$$eval(`${within} section.image`, (sections) => sections.map((s) => {
      const text = (selector) => {
        const el = s.querySelector(selector);
        return el ? el.textContent : null;
      };
      return {
        index: Number(s.dataset.index),
        record: text('[data-checksum="record"] code'),
        recordText: text('[data-checksum="record"] [lang="en"]'),
        sums: Object.fromEntries([...s.querySelectorAll('[data-sum]')].map((c) => [c.dataset.sum, c.textContent])),
        contentText: text('[data-checksum="content"] > [lang="en"]'),
        leftOut: text('[data-checksum="left-out"] [lang="en"]'),
        regular: text('[data-layout="regular"]'),
        notRegularText: text('[data-layout="not-regular"] > [lang="en"]'),
        notRegular: [...s.querySelectorAll('[data-not-regular]')].map((li) => li.textContent),
        // Where each reason that links leads: the finding of its id, in this image.
        links: [...s.querySelectorAll('[data-not-regular] a')].map((a) => {
          const target = document.getElementById(a.getAttribute('href').slice(1));
          return [a.closest('[data-not-regular]').dataset.notRegular,
            target && s.contains(target) ? target.dataset.finding : null];
        }),
        counts: Object.fromEntries([...s.querySelectorAll('[data-finding]')].map((li) => [li.dataset.finding,
          Number(li.dataset.count)])),
        countsText: Object.fromEntries([...s.querySelectorAll('[data-finding]')].map((li) => [li.dataset.finding,
          li.firstChild.nextSibling.textContent])),
        probes: [...s.querySelectorAll('[data-probe] [lang="en"]')].map((el) => el.textContent),
        cuts: [...s.querySelectorAll('tr[data-file]')].map((tr) => [tr.dataset.file,
          tr.querySelector('[lang="en"]') ? tr.querySelector('[lang="en"]').textContent : null]),
      };
    }));
    const n = new Intl.NumberFormat(await page.evaluate(() => document.documentElement.lang));
    const wrong = [];
    const differ = (index, what, want, got) => {
      if (JSON.stringify(want) !== JSON.stringify(got)) {
        wrong.push(`image ${index} ${what}: wanted ${JSON.stringify(want)}, shown ${JSON.stringify(got)}`);
      }
    };
    for (const im of images) {
      const got = shown.find((one) => one.index === im.index);
      if (!got) {
        wrong.push(`image ${im.index} is not shown`);
        continue;
      }
      if (!im.header_read) continue;
      const record = im.record_checksum || null;
      const content = im.content_checksum || null;
      const layout = im.content_layout || null;
      differ(im.index, 'crc32', record && record.crc32, got.record);
      differ(im.index, 'record order', record && record.text, got.recordText);
      const sums = content ? Object.fromEntries(['crc32', 'md5', 'sha1'].filter((k) => content[k] !== null)
        .map((k) => [k, content[k]])) : {};
      differ(im.index, 'content checksums', sums, got.sums);
      differ(im.index, 'content', content && content.text, got.contentText);
      differ(im.index, 'left out', im.content_left_out, got.leftOut);
      differ(im.index, 'regular', layout && layout.regular ? layout.text : null, got.regular);
      differ(im.index, 'not regular', layout && !layout.regular ? layout.text : null, got.notRegularText);
      differ(im.index, 'reasons', layout ? layout.not_regular.map((why) => why.id
        + (why.explanation !== null ? ` (${why.explanation})` : '')) : [], got.notRegular);
      const findingIds = new Set(Object.keys(im.finding_counts));
      differ(im.index, 'reasons\' links', layout ? layout.not_regular.filter((why) => findingIds.has(why.id))
        .map((why) => [why.id, why.id]) : [], got.links);
      differ(im.index, 'finding counts', im.finding_counts, got.counts);
      for (const [id, count] of Object.entries(im.finding_counts)) {
        if (!got.countsText[id] || !got.countsText[id].includes(n.format(count))) {
          wrong.push(`image ${im.index} ${id}: its count ${count} is not shown: ${got.countsText[id]}`);
        }
      }
      const explained = im.d88extract.disk === 'none' ? im.d88extract.probes.map((p) => p.explanation || '') : [];
      differ(im.index, 'probes', explained, got.probes);
      differ(im.index, 'cuts', im.d88extract.files.map((c) => [c.name, c.reason ? c.reason.text : null]), got.cuts);
    }
    check(wrong.length === 0, `${label}: the findings, checksums and layout of ${images.length} `
      + `${images.length === 1 ? 'image' : 'images'} as d88info's JSON`, wrong.slice(0, 4).join('\n       '));
    return images;
  }

  // ---- every field the page shows, value for value as d88info's JSON -------
  //
  // The page shows, of the native `d88info --json` of the same file:
  //   the file: path_shown (the heading, and the status once done), size and
  //     the number of images (the summary), not_d88, read_error, and its own
  //     findings as an image's;
  //   each image: index and name.text (its heading); name.text with
  //     name.form, media.name and media.type, write_protect, offset,
  //     size_field with file_holds, tracks.present and tracks.usable (its
  //     facts); verdict (its state and counts, and in English its text);
  //     as_read's content_checksum (crc32, bytes) or
  //     content_left_out, and regular; finding_counts, each kind's first
  //     limits.places_first places of findings and the number left (its
  //     findings); d88extract.disk, each probe's explanation, and each file's
  //     name, length, crc32, outcome with bytes and reason.text, and
  //     replaced_by (its cuts);
  //   record_checksum, content_checksum, content_left_out and content_layout,
  //     which sameChecksumsAsNative compares.
  // Each is worded as the page's words.js words it, in the page's language,
  // numbers as its language writes them.
  async function shownFieldsAsNative(on, file, label) {
    const doc = nativeReport(file).files[0];
    const lang = await on.evaluate(() => document.documentElement.lang);
    const n = new Intl.NumberFormat(lang);
    const num = (value) => n.format(value);
    const words = kPageWords[lang];
    const say = (key, ...args) => flat(typeof words[key] === 'function' ? words[key](...args) : words[key]);
    const hex2 = (value) => '0x' + Number(value).toString(16).padStart(2, '0');
    const got = await on.evaluate(() => {
      const fileSection = document.querySelector('#report section.file:last-of-type');
      const textOf = (el) => (el ? el.textContent : null);
      // A findings list: each kind's id, its count's words, the places shown and the summary of the rest.
      const findings = (list) => (list ? [...list.children].map((li) => ({
        id: li.dataset.finding,
        count: Number(li.dataset.count),
        countText: li.querySelector('code.finding-id').nextSibling.textContent,
        places: [...li.querySelector('ul.places').children].filter((p) => !p.classList.contains('more')).map((p) => p.textContent),
        more: textOf(li.querySelector('ul.places > li.more summary')),
      })) : null);
      return {
        heading: textOf(fileSection.querySelector('h2 bdi')),
        status: document.getElementById('status').textContent,
        summary: textOf(fileSection.querySelector('[data-summary]')),
        text: fileSection.textContent,
        fileFindings: findings(fileSection.querySelector(':scope > ul.findings')),
        images: [...fileSection.querySelectorAll('section.image')].map((s) => ({
          index: Number(s.dataset.index),
          heading: textOf(s.querySelector('h3')),
          verdict: textOf(s.querySelector(':scope > p.verdict')),
          facts: [...s.querySelectorAll(':scope > dl.facts > dt')].map((dt) => [dt.textContent, dt.nextElementSibling.textContent]),
          findings: findings(s.querySelector(':scope > ul.findings')),
          disk: textOf(s.querySelector('[data-disk]')),
          probes: [...s.querySelectorAll('[data-probe]')].map((li) => li.textContent),
          cuts: [...s.querySelectorAll('tr[data-file]')].map((tr) => [...tr.children].map((cell) => cell.textContent)),
        })),
      };
    });
    const wrong = [];
    const differ = (what, want, shown) => {
      if (JSON.stringify(want) !== JSON.stringify(shown)) {
        wrong.push(`${what}: wanted ${JSON.stringify(want)}, shown ${JSON.stringify(shown)}`);
      }
    };
    const first = doc.limits.places_first;
    // null where the page says there are none.
    const findingsOf = (of) => (Object.keys(of.finding_counts || {}).length === 0 ? null
      : Object.entries(of.finding_counts).map(([id, count]) => {
      const kept = (of.findings || []).filter((f) => f.id === id).map((f) => f.text);
      const shown = Math.min(first, kept.length);
      return {
        id, count, countText: say('places', num(count), count), places: kept.slice(0, shown),
        more: count > shown ? say('more', num(count - shown)) : null,
      };
    }));
    differ('the heading', doc.path_shown, got.heading);
    if (!got.status.includes(doc.path_shown)) wrong.push(`the status does not name ${doc.path_shown}: ${got.status}`);
    const images = doc.images || [];
    if (doc.opened) differ('the summary', say('summary', num(doc.size), images.length), got.summary);
    for (const said of [doc.not_d88, doc.read_error]) {
      if (said && !got.text.includes(said)) wrong.push(`not said: ${said}`);
    }
    differ('the file\'s findings', findingsOf(doc), got.fileFindings);
    differ('the images shown', images.map((im) => im.index), got.images.map((im) => im.index));
    for (const im of images) {
      const shown = got.images.find((one) => one.index === im.index);
      if (!shown) continue;
      const at = `image ${im.index}`;
      if (!im.header_read) {
        differ(`${at} heading`, say('image', im.index), shown.heading);
        differ(`${at} facts`, [[say('offset'), num(im.offset)]], shown.facts);
        continue;
      }
      const name = im.name.text;
      differ(`${at} heading`, say('image', im.index) + (name === '' ? say('noName') : ` — “${name}”`), shown.heading);
      const facts = [
        [say('name'), name === '' ? say('nameNone') : `“${name}”${im.name.form === 'bytes' ? say('nameBytes') : ''}`],
        [say('media'), `${im.media.name || say('unknown')} (${hex2(im.media.type)})`],
        [say('writeProtect'), `${im.write_protect.protected ? say('protected') : say('notProtected')} (${hex2(im.write_protect.byte)})`],
        [say('offset'), num(im.offset)],
        [say('size'), say('bytes', num(im.size_field), im.size_field)
          + (im.file_holds !== null && im.file_holds < im.size_field ? say('fileHolds', num(im.file_holds)) : '')],
        [say('tracks'), say('tracksText', num(im.tracks.present), num(im.tracks.usable))],
      ];
      differ(`${at} facts`, facts, shown.facts.slice(0, facts.length));
      differ(`${at} verdict`, say('verdict', im.verdict, num), shown.verdict);
      // In English the page's words are d88info's own.
      if (lang === 'en') differ(`${at} verdict as d88info words it`, im.verdict.text, shown.verdict);
      const asRead = shown.facts.filter(([term]) => term === say('asRead')).map(([, value]) => value);
      const r = im.as_read;
      differ(`${at} as read`, r ? [(r.content_checksum ? say('asReadContent', r.content_checksum.crc32, num(r.content_checksum.bytes))
        : say('asReadLeftOut') + r.content_left_out) + say('asReadLayout', r.regular) + say('asReadNote')] : [], asRead);
      differ(`${at} findings`, findingsOf(im), shown.findings);
      const ex = im.d88extract;
      differ(`${at} disk`, words.disk[ex.disk], shown.disk);
      differ(`${at} probes`, ex.disk === 'none' ? ex.probes.map((p) => `${words.probe[p.disk]}: ${p.explanation || ''}`) : [],
        shown.probes);
      differ(`${at} cuts`, ex.disk === 'none' ? [] : ex.files.map((c) => [c.name, num(c.length), c.crc32 || '',
        c.outcome === 'whole' ? say('whole')
          : c.outcome === 'short' ? say('short', num(c.bytes)) + c.reason.text : say('notCut') + c.reason.text,
        !c.cut ? '' : c.replaced_by !== null ? say('replacedBy', c.replaced_by) : c.name]), shown.cuts);
    }
    check(wrong.length === 0, `${label}: every field shown as d88info's JSON (${lang})`, wrong.slice(0, 4).join('\n       '));
    return doc;
  }

  async function shot(name) {
    await page.screenshot({ path: path.join(opts.out, `web-${name}.png`), fullPage: true });
  }

  // A real download: what clicking the link saves under its name.
  async function download(selector, name) {
    const target = path.join(downloads, name);
    fs.rmSync(target, { force: true });
    await page.click(selector);
    const deadline = Date.now() + 10000;
    while (!fs.existsSync(target) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    return fs.existsSync(target) ? fs.readFileSync(target) : Buffer.alloc(0);
  }

  console.log('program disk');
  {
    const r = await choose(seed('program.d88'));
    check(r.state === 'done', 'the report is shown', r.status);
    check(/Image 0 — “PROGRAM”/.test(r.text), 'the image is named', r.text.slice(0, 300));
    check(/d88extract: program disk, cuts/.test(r.text), 'recognised as the program disk');
    check(/media\s+2D \(0x00\)/.test(r.text), 'its media');
    check(/write protect\s+not write-protected \(0x00\)/.test(r.text), 'its write protection');
    check(/DRIVER\s+4,096\s+[0-9a-f]{8}\s+whole/.test(r.text), 'DRIVER, whole, with its CRC-32');
    const want = await sameAsNative(seed('program.d88'), 'program disk');
    await sameReportAsNative(seed('program.d88'), 'program disk');
    await sameChecksumsAsNative(seed('program.d88'), 'program disk');
    const saved = await download('#report tr[data-file="DRIVER"] a[data-download]', 'DRIVER');
    check(firstDifference(want.get('DRIVER'), saved) === null, 'clicking DRIVER saves it, as d88extract writes it');
    const consoleText = await page.$eval('pre[data-console="d88extract"]', (el) => el.textContent);
    await page.waitForSelector('#report a[download$=".d88info.txt"]');
    const infoText = await page.$eval('pre[data-console="d88info"]', (el) => el.textContent);
    check(/^program\.d88: 1 image\nimage 0 at offset 0/.test(infoText), 'd88info\'s text report', infoText.slice(0, 200));
    check(consoleText === 'Program Disk を認識しました.\ncutting ... DRIVER\n',
      'd88extract\'s messages, Shift_JIS decoded', JSON.stringify(consoleText));
    await shot('program');
  }

  console.log('a download that cannot be made');
  await downloadFailuresSaid(page, 'program disk', { refused: /was not saved: browsers refuse a name like it/,
    gone: /DRIVER was not saved: the page no longer held its bytes/ }, true);

  console.log('a file dropped on the zone');
  {
    await page.evaluate(() => { document.body.dataset.state = 'waiting'; });
    await page.evaluate((b64) => {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const data = new DataTransfer();
      data.items.add(new File([bytes], 'dropped.d88'));
      const zone = document.getElementById('drop');
      zone.dispatchEvent(new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true }));
      zone.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    }, fs.readFileSync(seed('program.d88')).toString('base64'));
    await settle('dropped.d88');
    const text = await page.$eval('#report', (el) => el.innerText);
    check(/^dropped\.d88/.test(text) && /program disk, cuts/.test(text), 'a dropped file is examined');
  }

  console.log('a name in Shift_JIS');
  {
    const r = await choose(japaneseFile);
    check(/Image 0 — “ゲーム ディスク”/.test(r.text), 'the name, decoded from its bytes', r.text.slice(0, 200));
    await sameAsNative(japaneseFile, 'Shift_JIS name');
    await shot('japanese-name');
  }

  console.log('names with spaces, and a name too long for a download');
  {
    const spaced = made('  two  spaces  .d88', fs.readFileSync(seed('program.d88')));
    let r = await choose(spaced);
    const heading = await page.$eval('#report h2', (el) => el.innerText);
    check(r.state === 'done' && heading === '  two  spaces  .d88',
      'a name is shown with its spaces, leading, inner and trailing', JSON.stringify(heading));
    // 83 katakana of 3 bytes and .d88: 253 bytes, as long as a file system allows.
    const longName = `${'ア'.repeat(83)}.d88`;
    const long = made(longName, fs.readFileSync(seed('program.d88')));
    r = await choose(long);
    check(r.state === 'done', 'a 253-byte name is reported', r.status);
    await page.waitForSelector('#report a[download$=".d88info.txt"]');
    const names = await page.$$eval('#report a[download]', (as) => as.map((a) => a.getAttribute('download')));
    const base = 'ア'.repeat(75);  // 225 bytes, with ".d88info.json" 238
    const bad = names.filter((n) => Buffer.byteLength(n) > 240 || n.includes('\ufffd')
      || !(n === 'DRIVER' || [`${base}-files.zip`, `${base}.d88info.json`, `${base}.d88info.txt`].includes(n)));
    check(names.length === 4 && bad.length === 0,
      'every download name is at most 240 bytes, cut between characters, its ending kept',
      names.map((n) => `${n} (${Buffer.byteLength(n)} bytes)`).join(', '));
    const saved = await download('#report a[download$=".zip"]', `${base}-files.zip`);
    check(saved.length > 0, 'the zip of a file with a 253-byte name is saved under its cut name');
  }

  console.log('a disk that is not recognised');
  {
    const r = await choose(lowerCaseFile);
    check(/d88extract: not recognised/.test(r.text), 'not recognised');
    check(/program disk: .*PUSH SPACE KEY/.test(r.text) && /data disk: .*C0 H0 R2/.test(r.text),
      'what stands where each disk\'s text should', r.text);
    check(/recognises no disk in this file/.test(r.text), 'the page says no files are cut');
    await sameAsNative(lowerCaseFile, 'not recognised');
    await sameReportAsNative(lowerCaseFile, 'not recognised');
    await sameChecksumsAsNative(lowerCaseFile, 'not recognised');
    await shot('not-recognised');
  }

  console.log('data disk');
  {
    const r = await choose(fullDataFile);
    check(r.state === 'done', 'the report is shown', r.status);
    check(r.ms <= kDataDiskBudgetMs, `analysed and 26 files ready in ${r.ms} ms, at most ${kDataDiskBudgetMs}`);
    console.log(`       (data disk, ms from the file's choice: ${r.timing})`);
    check(/d88extract: data disk, cuts/.test(r.text), 'recognised as the data disk');
    check(/Download all 26 files as a \.zip: MUS00, MUS01 … VOICE/.test(r.text), 'a zip of 26 files, saying what it holds');
    check(/Image 0 — “FULL DATA”/.test(r.text) && /80 present, 80 usable/.test(r.text), 'a full 2D disk, 80 tracks');
    const want = await sameAsNative(fullDataFile, 'data disk');
    await sameChecksumsAsNative(fullDataFile, 'data disk');
    const zipped = unzipSync(new Uint8Array(await download('#report a[download$=".zip"]', 'full-data-files.zip')));
    const bad = [...want.keys()].filter((n) => !zipped[n] || firstDifference(want.get(n), zipped[n]) !== null);
    check(Object.keys(zipped).length === want.size && bad.length === 0,
      'clicking the zip saves full-data-files.zip with the 26 files', bad.join(' '));
    await shot('data');
    await page.setViewport({ width: 375, height: 800 });
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    check(overflow <= 0, 'a 375 px window needs no sideways scrolling', `${overflow} px too wide`);
    await shot('data-narrow');
    await page.setViewport({ width: 1100, height: 900 });
  }

  console.log('damaged disk');
  {
    const r = await choose(seed('data-truncated.d88'));
    check(r.state === 'done', 'the report is shown', r.status);
    check(/image-past-end/.test(r.text), 'the finding image-past-end');
    check(/not cut: /.test(r.text), 'files not cut, with their reason');
    await sameAsNative(seed('data-truncated.d88'), 'damaged disk');
    await sameReportAsNative(seed('data-truncated.d88'), 'damaged disk');
    // Its content is 22,200 bytes: 56 past a 64-byte block, where the digests'
    // padding takes a block of its own.
    await sameChecksumsAsNative(seed('data-truncated.d88'), 'damaged disk');
    await shot('damaged');
    // At 375 px a file's state and its reason take a line of the row's
    // width, below the file's name, bytes and checksum.
    await page.setViewport({ width: 375, height: 800 });
    const narrow = await page.$$eval('#report tr[data-file]', (rows) => rows.map((tr) => {
      const state = tr.children[3].getBoundingClientRect();
      const row = tr.getBoundingClientRect();
      const name = tr.children[0].getBoundingClientRect();
      return { file: tr.dataset.file, wide: state.width >= 0.9 * row.width, below: state.top >= name.bottom - 1 };
    }));
    const cramped = narrow.filter((row) => !row.wide || !row.below).map((row) => row.file);
    check(narrow.length > 0 && cramped.length === 0, 'at 375 px each file\'s state and reason have a line of the row\'s width',
      cramped.join(' '));
    check(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth),
      'the damaged disk at 375 px needs no sideways scrolling');
    await shot('damaged-375');
    await page.setViewport({ width: 1100, height: 900 });
  }

  console.log('two images in one file');
  {
    const file = seed('data-without-tracks-then-program.d88');
    const r = await choose(file);
    check(r.state === 'done', 'the report is shown', r.status);
    check(/2 images/.test(r.text), 'two images');
    check(/Image 0[\s\S]*data disk, cuts[\s\S]*Image 1[\s\S]*program disk, cuts/.test(r.text),
      'the data disk, then the program disk');
    check(/MUS00[^\n]*not cut: /.test(r.text), 'MUS00 not cut, with its reason');
    await sameAsNative(file, 'two images');
    await sameReportAsNative(file, 'two images');
    await sameChecksumsAsNative(file, 'two images');
    await shot('two-images');
    // The README's picture of the page, as it is: docs/web.png is this file.
    await page.screenshot({ path: path.join(opts.out, 'docs-web.png'), fullPage: true });
  }

  console.log('not D88: text, empty, 200 MB, hostile');
  {
    let r = await choose(textFile);
    const said = (file) => JSON.parse(spawnSync(opts.info, ['--json', '--', path.basename(file)],
      { cwd: path.dirname(file) }).stdout).files[0].not_d88;
    check(r.state === 'done' && r.text.includes(said(textFile)), `a text file is named as such: ${said(textFile)}`, r.text.slice(0, 300));
    await sameAsNative(textFile, 'text file');
    await shot('text');
    r = await choose(emptyFile);
    check(r.state === 'done' && r.text.includes(said(emptyFile)) && /0 images/.test(r.text),
      `an empty file is named as such: ${said(emptyFile)}`);
    await shot('empty');
    const started = Date.now();
    await page.evaluate(() => {
      document.body.dataset.state = 'waiting';
      // Every value the bar is given, null where it starts again.
      window.barValues = [];
      const bar = document.getElementById('progress');
      const value = Object.getOwnPropertyDescriptor(HTMLProgressElement.prototype, 'value');
      Object.defineProperty(bar, 'value', {
        configurable: true,
        get() { return value.get.call(this); },
        set(v) { window.barValues.push(v); value.set.call(this, v); },
      });
      const remove = bar.removeAttribute.bind(bar);
      bar.removeAttribute = (name) => { if (name === 'value') window.barValues.push(null); remove(name); };
    });
    const bigBefore = memoryPeak().stop().total;
    const bigPeak = memoryPeak();
    await input.uploadFile(bigFile);
    const progressShown = await page.waitForSelector('#progress-box', { visible: true, timeout: 5000 })
      .then(() => true, () => false);
    check(progressShown, 'progress shows for a large file');
    await page.waitForFunction(() => / read$/.test(document.getElementById('progress-label').textContent),
      { timeout: 5000 }).catch(() => {});
    const label = await page.$eval('#progress-label', (el) => el.textContent);
    check(/^(d88info|d88extract), [0-9]+ (bytes|KiB|MiB) of 191 MiB read/.test(label), `the progress says what runs and how far (${label})`);
    const responsive = await page.evaluate(() => new Promise((resolve) => {
      const t = performance.now();
      setTimeout(() => resolve(performance.now() - t), 0);
    }));
    check(responsive < 100, `the page answers while a 200 MB file is read (${responsive.toFixed(0)} ms)`);
    await settle(bigFile);
    const bigRise = bigPeak.stop().total - bigBefore;
    console.log(`       (200 MB file: the browser's processes took ${(bigRise / 1048576).toFixed(0)} MB more than before it)`);
    check(bigRise <= kBrowserMemory, `the 200 MB file's read takes ${(bigRise / 1048576).toFixed(0)} MB more, at most ${kBrowserMemory / 1048576}`);
    r = await page.evaluate(() => ({ text: document.getElementById('report').innerText }));
    check(/far more than a D88 file/.test(r.text) && /64 images/.test(r.text),
      `a 200 MB file gets its message and its first 64 images (${Date.now() - started} ms)`, r.text.slice(0, 600));
    await sameAsNative(bigFile, '200 MB file');
    await sameChecksumsAsNative(bigFile, '200 MB file');
    check(await page.$eval('#progress-box', (el) => getComputedStyle(el).display === 'none'),
      'the progress goes when the work is done');
    // A file both tools read to its end, a track at a time: 205 MB, of
    // which the tools read a few KiB a track. The page takes at most
    // kHostileBound times the native tools' time after its start, and its
    // memory does not grow with the file.
    // The best of two runs each, on a machine others share.
    const spreadNative = nativeMs(spreadFile, 2);
    let spreadRise = 0;
    let spreadMs = Infinity;
    let spreadSeen = 0;
    for (let run = 0; run < 2; ++run) {
      const spreadBefore = memoryPeak().stop().total;
      const spreadPeak = memoryPeak();
      const spreadStarted = Date.now();
      await page.evaluate(() => { document.body.dataset.state = 'waiting'; });
      await input.uploadFile(spreadFile);
      await settle(spreadFile);
      await page.waitForSelector('#report section.file[data-text]', { timeout: kCaseTimeoutMs });
      spreadSeen = Date.now() - spreadStarted;
      spreadRise = Math.max(spreadRise, spreadPeak.stop().total - spreadBefore);
      spreadMs = Math.min(spreadMs, await page.evaluate(() => Math.max(
        Number(document.querySelector('#report section.file').dataset.textMs), JSON.parse(document.body.dataset.timing).shown)));
      console.log(`       (spread file: ${await page.evaluate(() => document.body.dataset.timing)})`);
    }
    const spreadMb = (fs.statSync(spreadFile).size / 1e6).toFixed(0);
    check(spreadMs <= kHostileBound * spreadNative + kStartAllowanceMs,
      `the ${spreadMb} MB spread file: ${spreadMs} ms (${spreadSeen} ms as the test saw it), `
      + `${(spreadMs / spreadNative).toFixed(1)}x the native tools' ${spreadNative.toFixed(0)} ms, at most ${kHostileBound}x `
      + `and ${kStartAllowanceMs} ms to start (the best of 2 each)`);
    check(spreadRise <= kBrowserMemory, `the ${spreadMb} MB spread file: the browser's processes took `
      + `${(spreadRise / 1048576).toFixed(0)} MB more than before it, at most ${kBrowserMemory / 1048576}`);
    await sameChecksumsAsNative(spreadFile, 'spread file');
    const bars = await page.evaluate(() => window.barValues);
    // The values given for this file: after the bar last started again.
    const numbers = bars.slice(bars.lastIndexOf(null) + 1);
    check(numbers.length > 1 && numbers.every((v, i) => i === 0 || v >= numbers[i - 1]),
      `the progress bar only grows over both tools' reads (${numbers.length} values, up to ${Math.max(...numbers).toFixed(2)})`,
      numbers.slice(0, 20).map((v) => v.toFixed(3)).join(' '));
    await page.evaluate(() => { document.body.dataset.state = 'waiting'; });
    await input.uploadFile(bigFile);
    await page.waitForSelector('#progress-box', { visible: true, timeout: 5000 });
    await page.click('#cancel');
    r = await page.evaluate(() => ({ state: document.body.dataset.state, status: document.getElementById('status').innerText }));
    check(r.state === 'cancelled' && /Stopped: big\.d88 was not finished/.test(r.status), 'Cancel stops the work', r.status);
    // A file dropped while another is read waits for it, and the page says so.
    await page.evaluate(() => { document.body.dataset.state = 'waiting'; });
    await input.uploadFile(bigFile);
    const queuedSaid = await page.evaluate((b64) => {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const data = new DataTransfer();
      data.items.add(new File([bytes], 'dropped-later.d88'));
      document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
      return document.getElementById('status').innerText;
    }, fs.readFileSync(seed('program.d88')).toString('base64'));
    check(/The file just dropped is read after big\.d88/.test(queuedSaid), 'a file dropped during a read is said to wait', queuedSaid);
    await settle('big.d88 and dropped-later.d88');
    const both = await page.$$eval('#report section.file h2', (hs) => hs.map((h) => h.textContent));
    check(JSON.stringify(both) === JSON.stringify(['big.d88', 'dropped-later.d88']),
      'and is reported after it, the first report kept', both.join(' '));
    await shot('big');
    const hostile = seed('shared-track.d88');
    r = await choose(hostile);
    check(r.state === 'done' && /2 images/.test(r.text), `a hostile shared-track file is reported (${r.ms} ms)`);
    await sameAsNative(hostile, 'hostile file');
    // Its tracks share one track: in logical order more than the content checksums cover.
    const hostileImages = await sameChecksumsAsNative(hostile, 'hostile file');
    check(hostileImages[0].content_checksum === null && hostileImages[0].content_left_out !== null,
      'hostile file: its content is not checksummed');
    check(await page.$$eval('#report ul.places > li', (items) => items.filter((li) => li.querySelector('details'))
      .every((li) => {
        const marked = (el) => getComputedStyle(el).display === 'list-item' && getComputedStyle(el).listStyleType !== 'none';
        return marked(li) + marked(li.querySelector('summary')) === 1;
      })), 'hostile file: each "… and N more" has one marker, its summary\'s');
    await shot('hostile');
    // Tracks a record apart, whose walks run on: logical order is not record order.
    const stepped = seed('hostile-stepped-one-image.d88');
    r = await choose(stepped);
    check(r.state === 'done', 'a hostile stepped file is reported');
    const steppedImages = await sameChecksumsAsNative(stepped, 'stepped file');
    check(steppedImages[0].content_checksum.crc32 !== steppedImages[0].record_checksum.crc32,
      'stepped file: its content checksum is not that of its records');
  }

  console.log('archives');
  {
    // A disk read out of the archive it comes in, by the page's own build
    // of libarchive: the same files and report as the native tools give.
    for (const name of ['program.zip', 'data.lzh']) {
      const r = await choose(seed(name));
      check(r.state === 'done' && /d88extract: (program|data) disk, cuts/.test(r.text),
        `${name}: the disk in it is recognised`, r.text.slice(0, 400));
      await sameAsNative(seed(name), name);
      await sameChecksumsAsNative(seed(name), name);
    }
  }

  console.log('other formats');
  {
    // Each format's file read by the page as the native tools read it.
    for (const name of ['program.imd', 'teledisk-program.td0', 'flux-mfm.hfe', 'flux-mfm.scp',
      'flux-mfm-mame.mfi']) {
      const r = await choose(seed(name));
      check(r.state === 'done' && /\b1 image\b/.test(r.text), `${name}: read as its disk`, r.text.slice(0, 400));
      await sameChecksumsAsNative(seed(name), name);
      // The program disk's DRIVER, as d88extract cuts it from the IMD file.
      if (name === 'program.imd') await sameAsNative(seed(name), name);
    }
  }

  console.log('content not checksummed, trailing data');
  {
    let r = await choose(seed('hostile-shared-pairs.d88'));
    check(r.state === 'done' && /content\s+not checksummed: /.test(r.text),
      'content that would take too much is not checksummed, and the page says why', r.text.slice(0, 600));
    await sameChecksumsAsNative(seed('hostile-shared-pairs.d88'), 'shared pairs');
    await shot('not-checksummed');
    r = await choose(seed('program-trailing-bytes.d88'));
    // The bytes after the last plausible image are the file's trailing data,
    // not an image: the one image before them keeps its checksums.
    check(r.state === 'done' && /trailing-data/.test(r.text) && /\b1 image\b/.test(r.text),
      'trailing data is named, and is not an image', r.text.slice(0, 600));
    await sameChecksumsAsNative(seed('program-trailing-bytes.d88'), 'trailing data');
    // A size field that cannot be right is mended, and the disk read whole.
    r = await choose(seed('damaged-size-one.d88'));
    check(r.state === 'done' && /size-field-mended/.test(r.text) && /\b1 image\b/.test(r.text) &&
      !/trailing-data/.test(r.text), 'a size field of 1 is mended: one image, no trailing data', r.text.slice(0, 600));
    await sameChecksumsAsNative(seed('damaged-size-one.d88'), 'mended size');
  }

  console.log('a name that would turn the text about');
  {
    // U+202E, the right-to-left override, in the file's name.
    const file = made('report\u202Egnp.d88', fs.readFileSync(seed('program.d88')));
    const line = execFileSync(opts.info, ['--', path.basename(file)], { cwd: path.dirname(file) }).toString().split('\n')[0];
    const want = line.slice(0, line.lastIndexOf(': '));
    const r = await choose(file);
    check(r.state === 'done', 'the report is shown', r.status);
    const got = await page.evaluate(() => ({
      heading: document.querySelector('#report h2 bdi').textContent,
      status: document.querySelector('#status bdi') && document.querySelector('#status bdi').textContent,
      zip: document.querySelector('#report a[download$=".zip"]').getAttribute('download'),
      raw: /[\u202a-\u202e\u2066-\u2069]/.test(document.body.innerText
        + [...document.querySelectorAll('[aria-label], [download]')].map((el) => el.getAttribute('aria-label') + el.getAttribute('download')).join('')),
      isolated: [...document.querySelectorAll('bdi')].every((el) => getComputedStyle(el).unicodeBidi === 'isolate'),
    }));
    check(want.includes('\\xe2\\x80\\xae') && got.heading === want && got.status === want,
      `the name as the command-line tools show it (${want}), in the heading and the status`, JSON.stringify(got));
    check(!got.raw, 'no bidirectional control is left on the page or in a download\'s name');
    check(got.isolated, 'every name is isolated from the text around it');
    check(got.zip === want.replace(/\.d88$/, '') + '-files.zip', `the zip is named from the shown name (${got.zip})`);
    await sameAsNative(file, 'bidi name');
    await shot('bidi-name');
  }

  console.log('every field shown, as d88info\'s JSON says it, on every seed image');
  {
    // A `"` and a `\` in the file's name, which the tools show escaped.
    const quoted = made('say "hi" \\ back.d88', fs.readFileSync(seed('program.d88')));
    const line = execFileSync(opts.info, ['--', path.basename(quoted)], { cwd: path.dirname(quoted) }).toString().split('\n')[0];
    const want = line.slice(0, line.lastIndexOf(': '));
    let r = await choose(quoted);
    const heading = await page.$eval('#report h2 bdi', (el) => el.textContent);
    check(r.state === 'done' && want === 'say \\"hi\\" \\\\ back.d88' && heading === want,
      `a name's " and \\ escaped as the tools show them (${want})`, JSON.stringify(heading));
    await shownFieldsAsNative(page, quoted, 'a quoted name');
    const seeds = fs.readdirSync(opts.images).sort();
    for (const name of seeds) {
      r = await choose(seed(name));
      check(r.state === 'done', `${name}: the report is shown`, r.status);
      await shownFieldsAsNative(page, seed(name), name);
      await sameChecksumsAsNative(seed(name), name);
    }
    // In Japanese: a kind's places left out as "… ほか N 箇所", and none
    // where all are shown (damaged-count-65535.d88 has a kind of exactly
    // three places and one of one).
    const { context, page: ja } = await freshPage(['ja']);
    const jaInput = await ja.$('#file');
    for (const name of ['damaged-count-65535.d88', 'quirks-swapped-unused.d88', 'data-truncated.d88', 'hostile-long-data.d88']) {
      await ja.evaluate(() => { document.body.dataset.state = 'waiting'; });
      await jaInput.uploadFile(seed(name));
      const done = await ja.waitForFunction(() => document.body.dataset.state === 'done', { timeout: kCaseTimeoutMs })
        .then(() => true, () => false);
      check(done, `${name}: the report is shown in Japanese`);
      const doc = await shownFieldsAsNative(ja, seed(name), `${name} in Japanese`);
      const cut = doc.images.some((im) => Object.values(im.finding_counts || {}).some((count) => count > doc.limits.places_first));
      const summaries = await ja.$$eval('#report li.more summary', (all) => all.map((el) => el.textContent));
      check(cut === summaries.length > 0 && summaries.every((text) => /^… ほか [\d,]+ 箇所$/.test(text)),
        `${name}: "… ほか N 箇所" where a kind's places are cut, and only there`, summaries.slice(0, 3).join(' | '));
    }
    await context.close();
  }

  console.log('three files at once');
  {
    const files = [seed('program.d88'), seed('data-truncated.d88'), fullDataFile];
    await page.evaluate(() => { document.body.dataset.state = 'waiting'; });
    await input.uploadFile(...files);
    await settle('three files');
    const sections = await page.$$eval('#report section.file', (all) => all.map((s) => ({
      name: s.querySelector('h2').textContent,
      zip: s.querySelector('a[download$=".zip"]') ? s.querySelector('a[download$=".zip"]').getAttribute('download') : null,
      links: [...s.querySelectorAll('tr[data-file] a[data-download]')].map((a) => a.dataset.download),
      json: !!s.querySelector('a[download$=".d88info.json"]'),
    })));
    check(JSON.stringify(sections.map((s) => s.name)) === JSON.stringify(files.map((f) => path.basename(f))),
      'each file is reported, in the order chosen', JSON.stringify(sections));
    check(/3 files reported/.test(await page.$eval('#status', (el) => el.textContent)), 'the status says all three are done');
    for (let i = 0; i < files.length; ++i) {
      const want = nativeFiles(files[i]);
      const label = `file ${i + 1} of 3`;
      const within = `#report section.file[data-file-index="${i}"]`;
      check(sections[i].json && JSON.stringify([...new Set(sections[i].links)].sort()) === JSON.stringify([...want.keys()]),
        `${label}: its own report and downloads`, sections[i].links.join(' '));
      const members = unzipSync(new Uint8Array(await linkBytes(`${within} a[download$=".zip"]`)));
      const bad = [...want.keys()].filter((n) => !members[n] || firstDifference(want.get(n), members[n]) !== null);
      check(Object.keys(members).length === want.size && bad.length === 0, `${label}: its own zip, ${sections[i].zip}`,
        bad.join(' '));
      await sameChecksumsAsNative(files[i], label, within);
    }
    await shot('three-files');
  }

  console.log('the Worker runs under the page\'s policy');
  {
    const workers = page.workers().filter((one) => one.url().startsWith('blob:'));
    check(workers.length === 2 && workers.length === page.workers().length,
      'the page\'s two Workers were started from a blob: URL', page.workers().map((one) => one.url()).join(' '));
    for (const one of workers) {
      const before = foreign.length;
      // Evaluated as the Worker's own script would be: DevTools may
      // otherwise run eval past the policy.
      const probe = async () => {
        const out = {};
        try {
          out.eval = String(eval('6 * 7'));  // eslint-disable-line no-eval
        } catch (error) {
          out.eval = error.name;
        }
        try {
          out.function = String(new Function('return 42')());  // eslint-disable-line no-new-func
        } catch (error) {
          out.function = error.name;
        }
        out.fetch = await fetch('https://example.com/').then(() => 'fetched', (error) => error.name);
        return out;
      };
      const answer = await one.client.send('Runtime.evaluate', {
        expression: `(${probe.toString()})()`, awaitPromise: true, returnByValue: true, allowUnsafeEvalBlockedByCSP: false,
      });
      const tried = answer.result.value || {};
      check(tried.eval === 'EvalError' && tried.function === 'EvalError', 'eval fails inside the Worker', JSON.stringify(tried));
      // Refused by the policy before any request: none reached the
      // interception, which would have aborted it.
      check(tried.fetch === 'TypeError' && foreign.length === before,
        'a fetch to another origin fails inside the Worker, no request made', JSON.stringify(tried) + foreign.slice(before).join(' '));
      // Those refusals were this test's own.
      foreign.splice(before);
    }
  }

  console.log('a data disk\'s downloads by keyboard alone');
  {
    const r = await choose(fullDataFile);
    check(r.state === 'done', 'the report is shown', r.status);
    await page.evaluate(() => {
      document.activeElement.blur();
      window.scrollTo(0, 0);
    });
    // Tabs from the top to `selector`: how many, and whether its focus shows.
    const tabTo = async (selector) => {
      for (let i = 0; i < 200; ++i) {
        await page.keyboard.press('Tab');
        const at = await page.evaluate((sel) => {
          const el = document.activeElement;
          if (!el || !el.matches(sel)) return null;
          const style = getComputedStyle(el);
          return { visible: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2 };
        }, selector);
        if (at) return at;
      }
      return null;
    };
    const want = nativeFiles(fullDataFile);
    const zip = await tabTo('#report a[download$=".zip"]');
    check(zip !== null && zip.visible, 'Tab reaches the zip, its focus visible');
    const target = path.join(downloads, 'full-data-files.zip');
    fs.rmSync(target, { force: true });
    await page.keyboard.press('Enter');
    const saved = await waitForFile(target);
    const members = saved.length > 0 ? unzipSync(new Uint8Array(saved)) : {};
    check(Object.keys(members).length === want.size, 'Enter on it saves the zip of the 26 files');
    const voice = await tabTo('#report tr[data-file="VOICE"] a[data-download]');
    check(voice !== null && voice.visible, 'Tab goes on to VOICE, its focus visible');
    fs.rmSync(path.join(downloads, 'VOICE'), { force: true });
    await page.keyboard.press('Enter');
    check(firstDifference(want.get('VOICE'), await waitForFile(path.join(downloads, 'VOICE'))) === null,
      'Enter on it saves VOICE as d88extract writes it');
    const summary = await tabTo('#report details.console > summary');
    await page.keyboard.press('Enter');
    check(summary !== null && await page.$eval('#report details.console', (el) => el.open), 'Enter opens d88extract\'s messages');
    const headings = await page.$$eval('#report h2, #report h3, #report h4', (all) => all.map((h) => h.tagName).join(' '));
    check(/^H2 H3 H4 H4/.test(headings), 'the report has headings to jump between', headings);
    check(await page.$$eval('#report table', (all) => all.every((t) => t.querySelectorAll('thead th[scope="col"]').length === 5
      && [...t.querySelectorAll('tbody tr')].every((tr) => tr.querySelector('th[scope="row"]')))),
    'each table has column and row headers');
    check(await page.$eval('#status', (el) => el.getAttribute('aria-live') === 'polite'), 'status changes are announced');
    await axeCheck('a data disk\'s report');
    await shot('keyboard');
  }

  console.log('an error, checked by axe-core');
  {
    // A file gone between its choice and its reading: the tools cannot read it.
    const file = made('gone.d88', fs.readFileSync(seed('program.d88')));
    await page.evaluate(() => { document.body.dataset.state = 'waiting'; });
    await input.uploadFile(file);
    fs.unlinkSync(file);
    await settle(file);
    const alerts = await page.$$eval('#report [role="alert"], #status .bad', (all) => all.map((el) => el.textContent));
    check(alerts.length > 0, 'a file that cannot be read gives an error', alerts.join(' | '));
    check(!/shorter than one image header/.test(await page.$eval('#report', (el) => el.innerText)),
      'and is not said to be too short');
    await axeCheck('an error');
    await shot('error');
  }

  // A page of its own, in a fresh profile, whose every request is watched.
  async function freshPage(languages) {
    const context = await browser.createBrowserContext();
    const one = await context.newPage();
    await one.setViewport({ width: 1100, height: 900 });
    if (languages) {
      await one.evaluateOnNewDocument((list) => {
        Object.defineProperty(navigator, 'languages', { get: () => list });
        Object.defineProperty(navigator, 'language', { get: () => list[0] });
      }, languages);
    }
    one.on('request', (request) => {
      const url = request.url();
      if (!url.startsWith(origin + '/') && !url.startsWith('blob:') && !url.startsWith('data:')) foreign.push(url);
    });
    one.on('console', (msg) => {
      if (/Refused to (connect|load)/.test(msg.text())) foreign.push(msg.text());
    });
    one.on('pageerror', (error) => pageErrors.push(String(error)));
    await one.goto(`${origin}/`, { waitUntil: 'load' });
    await one.waitForFunction(() => document.body.dataset.state === 'ready');
    return { context, page: one };
  }

  console.log('in Japanese');
  {
    const { context, page: ja } = await freshPage(['ja-JP', 'ja', 'en-US']);
    check(await ja.evaluate(() => document.documentElement.lang) === 'ja', 'a browser that prefers Japanese gets it');
    const jaInput = await ja.$('#file');
    await ja.evaluate(() => { document.body.dataset.state = 'waiting'; });
    await jaInput.uploadFile(fullDataFile);
    await ja.waitForFunction(() => document.body.dataset.state === 'done', { timeout: kCaseTimeoutMs });
    await ja.waitForSelector('#report section.file[data-text]');
    await ja.$$eval('#report details', (all) => all.forEach((d) => { d.open = true; }));
    const left = await ja.evaluate(() => {
      // Names of things that stay as they are in Japanese text.
      const allowed = /^(\.?(D88|d88|d77|88d)|CRC-32|MD5|SHA-1|KiB|MiB|\.?zip|JSON|README|MIT|Linux|Windows|fflate|DRIVER|VOICE|MUS\d*|d88info|d88extract|--json|d88info\.json|d88info\.txt)$/;
      const out = [];
      const look = (text, where) => {
        for (const word of text.match(/[\w.-]+/g) || []) {
          if (/[A-Za-z]{2,}/.test(word) && !allowed.test(word.replace(/[.:,]$/, ''))) out.push(`${word} (${where})`);
        }
      };
      const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        const el = n.parentElement;
        // d88info's sentences and ids, names, and code stay as they are.
        if (el.closest('[lang="en"], code, bdi, pre, [hidden]')) continue;
        look(n.textContent, el.tagName.toLowerCase());
      }
      for (const el of document.querySelectorAll('[aria-label]')) {
        if (!el.closest('[lang="en"]')) look(el.getAttribute('aria-label').replace(/\S+\.d88/g, ''), 'aria-label');
      }
      look(document.title, 'title');
      return out;
    });
    check(left.length === 0, 'no English label is left on the Japanese page', left.slice(0, 12).join(', '));
    check(/全 26 個のファイルを \.zip で保存/.test(await ja.$eval('#report', (el) => el.innerText)), 'the zip\'s label in Japanese');
    await downloadFailuresSaid(ja, 'in Japanese', { refused: /を保存できませんでした: ブラウザーが受け付けない名前です/,
      gone: /を保存できませんでした: ページが中身を失っていました/ }, false);
    await ja.screenshot({ path: path.join(opts.out, 'web-japanese.png'), fullPage: true });
    await ja.click('#languages button[data-lang="en"]');
    check(/in the browser/.test(await ja.$eval('h1', (el) => el.textContent))
      && /Download all 26 files/.test(await ja.$eval('#report', (el) => el.innerText)),
    'the switch turns the page and its report to English');
    await context.close();
  }

  console.log('offline, after the first visit');
  {
    const { context, page: off } = await freshPage(null);
    const kept = await off.waitForFunction(() => document.body.dataset.offline === 'ready'
      && navigator.serviceWorker.controller !== null, { timeout: 20000 }).then(() => true, () => false);
    check(kept, 'a service worker keeps the page\'s files');
    serverDown = true;
    await off.reload({ waitUntil: 'load' });
    const ready = await off.waitForFunction(() => document.body.dataset.state === 'ready', { timeout: 20000 })
      .then(() => true, () => false);
    check(ready, 'the page loads again with its server gone');
    const offInput = await off.$('#file');
    await offInput.uploadFile(seed('program.d88'));
    const done = await off.waitForFunction(() => document.body.dataset.state === 'done', { timeout: kCaseTimeoutMs })
      .then(() => true, () => false);
    const driver = done ? await off.$eval('#report tr[data-file="DRIVER"] a[data-download]', async (a) => {
      a.focus();
      return new Uint8Array(await (await fetch(a.href)).arrayBuffer()).length;
    }) : 0;
    check(done && driver === 4096, 'and cuts DRIVER from the program disk', `${driver} bytes`);
    check(refusedWhileDown > 0, `the server was asked while down, and refused (${refusedWhileDown})`);
    await off.screenshot({ path: path.join(opts.out, 'web-offline.png'), fullPage: true });
    serverDown = false;
    await context.close();
  }

  console.log('a new build, used at the first reload after it is served');
  {
    // Build B: this build with its app.js changed (it marks the page), under
    // that content's hash, and a build id of its own, as the page's build
    // would name them.
    const hash = (text) => createHash('sha256').update(text).digest('hex').slice(0, 12);
    const dirB = path.join(work, 'page-b');
    fs.cpSync(opts.page, dirB, { recursive: true });
    const buildA = /data-build="([0-9a-f]{12})"/.exec(fs.readFileSync(path.join(dirB, 'index.html'), 'utf8'))[1];
    const buildB = hash(`${buildA} B`);
    const appA = fs.readdirSync(dirB).find((name) => /^app\.[0-9a-f]{12}\.js$/.test(name));
    const appText = `${fs.readFileSync(path.join(dirB, appA), 'utf8')}\ndocument.body.dataset.runs = 'build B';\n`;
    const appB = `app.${hash(appText)}.js`;
    fs.rmSync(path.join(dirB, appA));
    fs.writeFileSync(path.join(dirB, appB), appText);
    for (const name of ['index.html', 'sw.js']) {
      const text = fs.readFileSync(path.join(dirB, name), 'utf8');
      fs.writeFileSync(path.join(dirB, name), text.split(appA).join(appB).split(buildA).join(buildB));
    }
    for (const name of pageFiles(dirB)) ownFiles.add(name);
    // The caches' names, the files each holds, and the build of its index.
    const cached = (tab) => tab.evaluate(async () => {
      const out = { caches: await caches.keys(), files: [], index: [] };
      for (const key of out.caches) {
        const cache = await caches.open(key);
        for (const request of await cache.keys()) out.files.push(new URL(request.url).pathname.slice(1) || './');
        const index = await cache.match('index.html');
        out.index.push(index ? (/data-build="([0-9a-f]+)"/.exec(await index.text()) || [])[1] : null);
      }
      return out;
    });
    const workerOf = (tab, build) => tab.waitForFunction(async (want) => {
      const controller = navigator.serviceWorker.controller;
      const keys = await caches.keys();
      return controller !== null && controller.scriptURL.endsWith(`sw.js?v=${want}`)
        && keys.length === 1 && keys[0] === `d88web-${want}`;
    }, { timeout: 20000 }, build).then(() => true, () => false);

    const { context, page: tab } = await freshPage(null);
    const keptA = await workerOf(tab, buildA);
    const inA = await cached(tab);
    check(keptA && inA.files.includes(appA) && inA.index[0] === buildA,
      `build A's worker keeps build A's files (${inA.files.length})`, JSON.stringify(inA));
    pageDir = dirB;
    await tab.reload({ waitUntil: 'load' });
    const runs = await tab.evaluate(() => ({
      marked: document.body.dataset.runs || null,
      scripts: [...document.scripts].map((script) => script.getAttribute('src')),
    }));
    check(runs.marked === 'build B' && runs.scripts.includes(appB),
      'at the first reload after build B is served, the page runs build B\'s app.js', JSON.stringify(runs));
    const keptB = await workerOf(tab, buildB);
    const inB = await cached(tab);
    const notB = inB.files.filter((name) => name !== './' && !fs.existsSync(path.join(dirB, name)));
    check(keptB && inB.index[0] === buildB && inB.files.includes(appB) && !inB.files.includes(appA) && notB.length === 0,
      'build B\'s worker takes over, and the offline cache holds build B\'s files alone, none of build A\'s',
      JSON.stringify({ keptB, notB, caches: inB.caches, index: inB.index }));
    serverDown = true;
    await tab.reload({ waitUntil: 'load' });
    const offline = await tab.waitForFunction(() => document.body.dataset.state === 'ready'
      && document.body.dataset.runs === 'build B', { timeout: 20000 }).then(() => true, () => false);
    check(offline, 'and build B loads again with its server gone');
    serverDown = false;
    pageDir = opts.page;
    await context.close();
  }

  console.log('hostile layouts, timed and measured against the native tools');
  {
    // In a page of their own, the others' gone: what the browser's
    // processes take is that of the browser, its helpers and this page.
    await page.close();
    ({ page } = await freshPage(null));
    input = await page.$('#file');
    const dir = path.join(work, 'hostile');
    execFileSync(opts.hostile, [dir]);
    const cases = fs.readdirSync(dir).sort();
    const idle = memoryPeak().stop();
    console.log(`       (the browser's processes before them: ${(idle.total / 1048576).toFixed(0)} MB, the largest ${(idle.largest / 1048576).toFixed(0)} MB)`);
    check(cases.length >= 8, `the hostile layouts of tests/hostile_images.h (${cases.length})`);
    const timedRun = (command, args, cwd) => {
      const t = process.hrtime.bigint();
      spawnSync(command, args, { cwd, stdio: 'ignore' });
      return Number(process.hrtime.bigint() - t) / 1e6;
    };
    // Each side's best of kTimedRuns, on a machine others share.
    const kTimedRuns = 2;
    for (const name of cases) {
      const file = path.join(dir, name);
      // The page runs d88info --json, d88extract and d88info: so does the native side.
      let native = Infinity;
      for (let run = 0; run < kTimedRuns; ++run) {
        const out = fs.mkdtempSync(path.join(work, 'native-'));
        native = Math.min(native, timedRun(opts.info, ['--json', '--', name], dir)
          + timedRun(opts.tool, ['-C', out, '--', name], dir) + timedRun(opts.info, ['--', name], dir));
      }
      let ms = Infinity;
      let wall = 0;
      let finished = true;
      let rise = 0;
      let memory = null;
      for (let run = 0; run < kTimedRuns; ++run) {
        const before = memoryPeak().stop();
        const peak = memoryPeak();
        const started = Date.now();
        await page.evaluate(() => { document.body.dataset.state = 'waiting'; });
        await input.uploadFile(file);
        finished &&= await page.waitForSelector('#report section.file[data-text]', { timeout: kCaseTimeoutMs })
          .then(() => true, () => false);
        wall = Date.now() - started;
        // The page's own clock, from the file's choice to its report and its
        // text shown: the test's polling under a loaded machine is not the page's.
        ms = Math.min(ms, await page.evaluate(() => Math.max(Number(document.querySelector('#report section.file').dataset.textMs),
          JSON.parse(document.body.dataset.timing).shown)));
        memory = peak.stop();
        rise = Math.max(rise, memory.total - before.total);
      }
      console.log(`       (${name}: ${await page.evaluate(() => document.body.dataset.timing)})`);
      const ratio = ms / native;
      check(finished && ms <= kHostileBound * native + kStartAllowanceMs,
        `${name}: ${ms} ms (${wall} ms as the test saw it), ${ratio.toFixed(1)}x the native tools' `
        + `${native.toFixed(0)} ms, at most ${kHostileBound}x and ${kStartAllowanceMs} ms to start `
        + `(the best of ${kTimedRuns} each)`);
      check(rise <= kBrowserMemory, `${name}: the browser's processes took ${(rise / 1048576).toFixed(0)} MB more `
        + `than before it, at most ${kBrowserMemory / 1048576} (${(memory.total / 1048576).toFixed(0)} MB in all, `
        + `the largest ${(memory.largest / 1048576).toFixed(0)} MB)`);
      await sameChecksumsAsNative(file, name);
    }
    await shot('hostile-layout');
  }
  console.log('requests');
  check(foreign.length === 0, 'no request left for anything but the page\'s own files', foreign.join(' '));
  const strays = served.filter((name) => !ownFiles.has(name));
  check(strays.length === 0, 'the server was asked only for the page\'s files', strays.join(' '));
  check(served.some((name) => /^d88web\.[0-9a-f]{12}\.wasm$/.test(name)), 'the module came from the page\'s own server');
  check(pageErrors.length === 0, 'no script error on the page', pageErrors.join('\n'));
  status = failures === 0 ? 0 : 1;
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(failures === 0 ? 'browser test: all passed' : `browser test: ${failures} failed`);
process.exit(status);
