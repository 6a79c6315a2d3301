// SPDX-License-Identifier: MIT
// The tools, off the page's thread. For each file the page sends for its
// report, the worker runs `d88info --json` and `d88extract -C /out` on it,
// each in a fresh instance of the module (the tools keep a run's state in
// static objects), reads back what they wrote, zips the cut files and
// answers with all of it; for a file sent for its text, it runs `d88info`.
//
// The page starts it from a blob: URL of d88web.js, fflate.js and this
// script together, so that it runs under the page's own
// Content-Security-Policy (no eval, no request to another origin) and
// fetches nothing itself.

const kWholeFile = 64 * 1024 * 1024;  // files read whole into memory, at most
const kBlock = 1 << 20;          // bytes of a larger file read at once
const kBlocksKept = 16;          // blocks of a larger file kept, the least recently used dropped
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
// forth. A larger one is read in blocks of kBlock bytes into kBlocksKept
// buffers made once and reused, the one used longest ago taken for the next
// block: its images are read in turn, and what the run keeps stays the same
// whatever the file's size (each read's own buffer, which FileReaderSync
// makes, is dropped at once).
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
  const blockAt = (start) => {
    const kept = slots.findIndex((slot) => slot.start === start);
    let slot;
    if (kept >= 0) {
      slot = slots.splice(kept, 1)[0];
    } else {
      slot = slots.length < kBlocksKept ? { start: -1, bytes: new Uint8Array(kBlock), length: 0 } : slots.shift();
      const read = new Uint8Array(reader.readAsArrayBuffer(file.slice(start, start + kBlock)));
      slot.bytes.set(read);
      slot.start = start;
      slot.length = read.length;
      onProgress(start + read.length);
    }
    slots.push(slot);
    return slot;
  };
  return function read(buffer, offset, length, position) {
    let done = 0;
    while (done < length && position + done < file.size) {
      const at = position + done;
      const start = at - (at % kBlock);
      const block = blockAt(start);
      const from = at - start;
      if (from >= block.length) break;  // the file has shrunk
      const count = Math.min(length - done, block.length - from);
      buffer.set(block.bytes.subarray(from, from + count), offset + done);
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
