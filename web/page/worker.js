// SPDX-License-Identifier: MIT
// The tools, off the page's thread. For each file the page sends for its
// report, the worker runs `d88info --json` and `d88extract -C /out` on it
// (and `d88info` after them for a file sent for both, a large one, whose
// reads the three runs then share),
// each in a fresh instance of the module (the tools keep a run's state in
// static objects), reads back what they wrote, zips the cut files and
// answers with all of it; for a file sent for its text, it runs `d88info`.
//
// The page starts it from a blob: URL of d88web.js, fflate.js and this
// script together, so that it runs under the page's own
// Content-Security-Policy (no eval, no request to another origin) and
// fetches nothing itself.

const kWholeFile = 64 * 1024 * 1024;  // files read whole into memory, at most
const kBlock = 64 * 1024;        // bytes of a block of a larger file, as the tools' reads are
// Blocks of a larger file kept, the least recently used dropped: 32 MiB, as
// many as the tracks of the largest image take (164 tracks, each read in a
// window that spans two blocks), so that each of the three runs finds the
// blocks the one before it read.
const kBlocksKept = 512;
const kProgressEvery = 100;      // ms between progress messages
const kErrnoIo = 29;             // EIO, as Emscripten's file system numbers it
const kMemoryLimit = Number('@D88_WEB_MEMORY@');  // bytes, -sMAXIMUM_MEMORY

// The module, compiled once by the page and handed to each Worker it starts,
// so that a Worker started after Cancel has it at once.
let receiveModule = null;
const compiled = new Promise((resolve) => { receiveModule = resolve; });
const wasmModule = () => compiled;

// Reads of the image, kept between reads and between the Worker's runs. A file
// of at most kWholeFile bytes (any D88 file of real disks, and every hostile
// layout) is read once, whole: the reader's windows then cost a copy, as a
// read from the page cache does natively, however a walk steps back and
// forth. A larger one is read in blocks of kBlock bytes, kept in kBlocksKept
// buffers made once and reused, the one used longest ago taken for the next
// block: a read that misses reads its missing blocks in one, and what the run
// keeps stays the same whatever the file's size (each read's own buffer,
// which FileReaderSync makes, is dropped at once, and is as large as the
// tool's read, not the file).
function imageReader(file, onProgress) {
  const reader = new FileReaderSync();
  if (file.size <= kWholeFile) {
    let whole = null;
    return function read(buffer, offset, length, position) {
      if (whole === null) {
        whole = new Uint8Array(reader.readAsArrayBuffer(file));
        onProgress(whole.length);
      }
      if (position >= whole.length) return 0;
      const count = Math.min(length, whole.length - position);
      buffer.set(whole.subarray(position, position + count), offset);
      return count;
    };
  }
  const slots = [];  // { start, bytes, length }, the one used last at the end
  const keptAt = (start) => slots.findIndex((slot) => slot.start === start);
  const keep = (start, bytes) => {
    const kept = keptAt(start);
    let slot;
    if (kept >= 0) slot = slots.splice(kept, 1)[0];
    else slot = slots.length < kBlocksKept ? { start: -1, bytes: new Uint8Array(kBlock), length: 0 } : slots.shift();
    slot.bytes.set(bytes);
    slot.start = start;
    slot.length = bytes.length;
    slots.push(slot);
  };
  return function read(buffer, offset, length, position) {
    const end = Math.min(position + length, file.size);
    let done = 0;
    while (position + done < end) {
      const at = position + done;
      const start = at - (at % kBlock);
      const kept = keptAt(start);
      let bytes;
      let from;
      if (kept >= 0) {
        const slot = slots.splice(kept, 1)[0];
        slots.push(slot);
        bytes = slot.bytes.subarray(0, slot.length);
        from = at - start;
      } else {
        // This block and those after it up to the read's end, each not
        // kept, in one read.
        let last = start;
        while (last + kBlock < end && keptAt(last + kBlock) < 0) last += kBlock;
        bytes = new Uint8Array(reader.readAsArrayBuffer(file.slice(start, last + kBlock)));
        onProgress(start + bytes.length);
        for (let block = 0; block < bytes.length; block += kBlock) {
          keep(start + block, bytes.subarray(block, block + kBlock));
        }
        from = at - start;
      }
      if (from >= bytes.length) break;  // the file has shrunk
      const count = Math.min(end - at, bytes.length - from);
      buffer.set(bytes.subarray(from, from + count), offset + done);
      done += count;
    }
    return done;
  };
}

// A fresh instance with the image at /in/NAME (WORKERFS, read through
// `read`), the working directory /in, and /out and /run in memory.
async function freshTools(file, read) {
  const module = await wasmModule();
  const tools = await createD88Tools({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
      return {};
    },
    print() {},
    printErr() {},
  });
  const FS = tools.FS;
  FS.mkdir('/in');
  FS.mount(FS.filesystems.WORKERFS, { files: [file] }, '/in');
  const node = FS.lookupPath('/in/' + file.name).node;
  node.stream_ops = Object.assign({}, node.stream_ops, {
    read(stream, buffer, offset, length, position) {
      try {
        return read(buffer, offset, length, position);
      } catch (error) {
        // The file changed or went away since it was chosen.
        throw new FS.ErrnoError(kErrnoIo);
      }
    },
  });
  for (const dir of ['/out', '/run']) {
    if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
  }
  FS.chdir('/in');
  return tools;
}

// Runs one exported entry function; a tool that aborts (out of memory)
// gives `stopped` instead of an exit status.
function runTool(tools, name, types, args) {
  let status = null;
  let stopped = null;
  try {
    status = tools.ccall(name, 'number', types, args);
  } catch (error) {
    // Emscripten says only "Aborted()": a failed allocation is told by the
    // memory having grown to its limit.
    stopped = tools.HEAPU8.length >= kMemoryLimit - kMemoryLimit / 8
      ? { memory: kMemoryLimit / 1048576 }
      : { text: String(error && error.message ? error.message : error).replace(/\. Build with.*$/, '') };
  }
  const FS = tools.FS;
  const output = (path) => (FS.analyzePath(path).exists ? FS.readFile(path) : new Uint8Array(0));
  return { status, stopped, out: output('/run/out'), err: output('/run/err'), heap: tools.HEAPU8.length };
}

async function examine(file, runs, post) {
  let lastProgress = 0;
  let phase = 'd88info';
  // The first read is always told, the rest every kProgressEvery ms.
  let readTold = false;
  const progress = (done) => {
    const now = performance.now();
    if (readTold && now - lastProgress < kProgressEvery) return;
    readTold = true;
    lastProgress = now;
    post({ type: 'progress', phase, done, total: file.size });
  };
  const counted = imageReader(file, progress);
  const reads = { count: 0, bytes: 0 };  // for the browser test's log
  const read = (buffer, offset, length, position) => {
    reads.count += 1;
    reads.bytes += length;
    return counted(buffer, offset, length, position);
  };
  // Each tool's start is said at once: a small file is read at once and
  // then walked.
  const begin = (name) => {
    phase = name;
    lastProgress = performance.now();
    post({ type: 'progress', phase, done: -1, total: file.size });
  };
  const started = performance.now();
  const times = {};
  const lap = (name) => { times[name] = Math.round(performance.now() - started); };

  if (runs === 'text') {
    // d88info's text, in a Worker of its own beside the report's.
    phase = 'text';
    const text = runTool(await freshTools(file, read), 'd88webInfo',
      ['string', 'number', 'string', 'string'], [file.name, 0, '/run/out', '/run/err']);
    post({ type: 'text', text });
    return;
  }

  begin('d88info');
  const info = runTool(await freshTools(file, read), 'd88webInfo',
    ['string', 'number', 'string', 'string'], [file.name, 1, '/run/out', '/run/err']);
  lap('info');
  times.infoHeap = info.heap;

  begin('d88extract');
  const tools = await freshTools(file, read);
  const extract = runTool(tools, 'd88webExtract',
    ['string', 'string', 'string', 'string'], [file.name, '/out', '/run/out', '/run/err']);
  const files = [];
  for (const name of tools.FS.readdir('/out')) {
    if (name === '.' || name === '..') continue;
    files.push({ name, bytes: tools.FS.readFile('/out/' + name) });
  }
  files.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  lap('extract');
  times.extractHeap = extract.heap;
  if (runs === 'all') {
    begin('text');
    const text = runTool(await freshTools(file, read), 'd88webInfo',
      ['string', 'number', 'string', 'string'], [file.name, 0, '/run/out', '/run/err']);
    lap('text');
    post({ type: 'text', text });
  }
  times.reads = reads.count;
  times.readBytes = reads.bytes;

  let zip = null;
  if (files.length > 0) {
    const members = {};
    for (const f of files) members[f.name] = f.bytes;
    zip = fflate.zipSync(members, { level: 6 });
  }
  lap('zip');
  const transfer = files.map((f) => f.bytes.buffer);
  if (zip) transfer.push(zip.buffer);
  post({ type: 'done', result: { info, extract, files, zip, times } }, transfer);
}

self.onmessage = async (event) => {
  if (event.data.type === 'module') {
    receiveModule(event.data.module);
    return;
  }
  const { id, file, runs } = event.data;
  const post = (message, transfer) => self.postMessage(Object.assign({ id }, message), transfer || []);
  try {
    await examine(file, runs, post);
  } catch (error) {
    post({ type: 'failed', message: String(error && error.message ? error.message : error) });
  }
};
