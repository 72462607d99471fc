// SPDX-License-Identifier: MIT
// One run of a program, in a dedicated worker of its own (a fresh runtime
// each run): the program runs straight through, without returning to the
// worker's events, and blocks here when it waits. qox.js (the page) writes
// what the user does into a SharedArrayBuffer, the channel below, and wakes
// the worker; what the program shows, plays and writes goes to the page in
// messages. The files live in the program's memory file system: the page
// hands over what its storage kept, and takes back every change.
"use strict";
// In a function of its own: the program's script, loaded into this worker's
// global scope, has names of its own there.
(function () {

// The channel, as qox.js lays it out: 32-bit words first, then a ring of
// messages ([length: u32][kind: u8][payload]) the page writes and the
// worker reads.
const WAKE = 0;         // bumped by the page at each write; the worker waits on it
const END = 1;          // the signal number the page asks the program to end with
const SIZE_ANSWER = 2;  // the canvas size request answered last, and the size
const SIZE_WIDTH = 3, SIZE_HEIGHT = 4;
const RING_WRITE = 5, RING_READ = 6;  // byte offsets into the ring
const RING_START = 64;
const KIND_EVENT = 1, KIND_TERMINAL = 2, KIND_FILE = 3;

const dir = "/qox";          // the program's current directory
const assetDir = "/assets";  // the build's assets, packed with the program
const syncInterval = 500;    // ms between looks for changed files

let control, ring, lastWake = 0;
const post = (message, transfer) => self.postMessage(message, transfer || []);

// Copies n bytes from the ring at offset (wrapping round).
function ringBytes(offset, n) {
  const out = new Uint8Array(n);
  const first = Math.min(n, ring.length - offset);
  out.set(ring.subarray(offset, offset + first));
  if (first < n) out.set(ring.subarray(0, n - first), first);
  return out;
}

// Everything the page wrote since the last look, handed to the backend's
// queues (the events the web backend takes, the terminal's bytes) and files
// into the directory.
function drain(Module) {
  lastWake = Atomics.load(control, WAKE);
  let read = Atomics.load(control, RING_READ);
  const write = Atomics.load(control, RING_WRITE);
  while (read !== write) {
    const header = ringBytes(read, 5);
    const length = header[0] | (header[1] << 8) | (header[2] << 16) | (header[3] << 24);
    const payload = ringBytes((read + 5) % ring.length, length);
    read = (read + 5 + length) % ring.length;
    if (header[4] === KIND_EVENT) Module.qoxEvents.push(JSON.parse(new TextDecoder().decode(payload)));
    else if (header[4] === KIND_TERMINAL) for (const b of payload) Module.qoxTerminalInput.push(b);
    else if (header[4] === KIND_FILE) {
      const nameLength = payload[0] | (payload[1] << 8);
      const name = new TextDecoder().decode(payload.subarray(2, 2 + nameLength));
      Module.FS.writeFile(dir + "/" + name, payload.slice(2 + nameLength));
    }
  }
  Atomics.store(control, RING_READ, read);
  syncIfDue(Module);
}

// The files: every one below the directory as a path from it.
let asLaidOut = new Map();  // path -> the bytes the page or the package put there
let known = new Map();      // path -> "size:mtime" as last handed to the page
let lastSync = 0;
function allFiles(FS, below = "") {
  const names = [];
  for (const name of FS.readdir(dir + "/" + below)) {
    if (name === "." || name === "..") continue;
    const path = below + name, st = FS.stat(dir + "/" + path);
    if (FS.isDir(st.mode)) names.push(...allFiles(FS, path + "/"));
    else if (FS.isFile(st.mode)) names.push(path);
  }
  return names;
}
const sameBytes = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
// Hands the page what changed since the last time: the changed files'
// bytes, the names gone, and the names the program wrote (not the assets or
// laid-out files as they were put there).
function sync(Module, baseline = false) {
  const FS = Module.FS;
  lastSync = performance.now();
  let names;
  try { names = allFiles(FS); } catch (e) { return; }
  const changed = [], now = new Map();
  for (const name of names) {
    const st = FS.stat(dir + "/" + name);
    const stamp = st.size + ":" + st.mtime.getTime();
    now.set(name, stamp);
    if (!baseline && known.get(name) !== stamp) changed.push([name, FS.readFile(dir + "/" + name), st.mtime.getTime()]);
  }
  const removed = baseline ? [] : [...known.keys()].filter((name) => !now.has(name));
  if (!baseline && changed.length === 0 && removed.length === 0) return;
  known = now;
  const written = names.filter((name) => {
    const original = asLaidOut.get(name);
    return !original || !sameBytes(original, FS.readFile(dir + "/" + name));
  });
  // The first time, the page learns what was laid out, to tell a file
  // written over from one as it was put there.
  const original = baseline ? [...asLaidOut] : [];
  post({ type: "files", changed, removed, written, original }, changed.map((c) => c[1].buffer));
}
function syncIfDue(Module) {
  if (performance.now() - lastSync >= syncInterval) sync(Module);
}

// The installer's standard output, byte for byte, in batches.
let out = [];
function flushOut() {
  if (out.length) post({ type: "stdout", bytes: new Uint8Array(out) });
  out = [];
}

self.addEventListener("message", (message) => {
  const start = message.data;
  if (start.type !== "start") return;
  control = new Int32Array(start.channel, 0, RING_START / 4);
  ring = new Uint8Array(start.channel, RING_START);
  let sizeRequests = 0;
  const Module = (self.Module = {
    qoxEvents: [],
    qoxTerminalInput: [],
    // The page fetched the program's code and the assets package.
    wasmBinary: start.wasm,
    getPreloadedPackage: () => start.assets,
    print: (text) => post({ type: "print", text }),
    printErr: (text) => post({ type: "printErr", text }),
    stdout: start.text ? (code) => {
      if (code === null || code === undefined) return;
      out.push(code & 0xFF);
      if (code === 10 || out.length >= 4096) flushOut();
    } : undefined,
    stderr: start.text ? (code) => {
      if (code === null || code === undefined) return;
      out.push(code & 0xFF);
      flushOut();
      post({ type: "stderrByte", code: code & 0xFF });
    } : undefined,
    // The web backend's calls (platform/host/web/web_backend.cpp).
    qoxDrain: () => drain(Module),
    // Sleeps up to ms, or until the page writes.
    qoxSleep(ms) {
      flushOut();
      if (Atomics.load(control, WAKE) === lastWake && ms > 0) Atomics.wait(control, WAKE, lastWake, ms);
      drain(Module);
    },
    qoxEndAsked: () => Atomics.load(control, END),
    // The page lays the canvas out for the mode and answers with its size.
    qoxCanvasSize(width, height) {
      const id = ++sizeRequests;
      post({ type: "size", id, width, height });
      const deadline = performance.now() + 2000;
      while (Atomics.load(control, SIZE_ANSWER) !== id && performance.now() < deadline) {
        Atomics.wait(control, SIZE_ANSWER, Atomics.load(control, SIZE_ANSWER), 50);
      }
      if (Atomics.load(control, SIZE_ANSWER) !== id) return [Math.max(width, 1), Math.max(height, 1)];
      return [Atomics.load(control, SIZE_WIDTH), Atomics.load(control, SIZE_HEIGHT)];
    },
    qoxPutRows(bytes, width, first, count) {
      const copy = bytes.slice();
      post({ type: "rows", bytes: copy, width, first, count }, [copy.buffer]);
    },
    qoxModeChanged: (picture) => post({ type: "mode", picture }),
    qoxTextEntry: (editing) => post({ type: "textEntry", editing }),
    qoxTone: (hz) => post({ type: "tone", hz }),
    preRun: [() => {
      const FS = Module.FS, ENV = Module.ENV;
      FS.mkdir(dir);
      for (const [name, bytes] of start.kept) {
        FS.mkdirTree((dir + "/" + name).slice(0, (dir + "/" + name).lastIndexOf("/")));
        FS.writeFile(dir + "/" + name, bytes);
      }
      for (const [name, value] of Object.entries(start.env)) ENV[name] = value;
    }],
    onRuntimeInitialized() {
      const FS = Module.FS;
      // The build's assets and the page's laid-out files join the files
      // kept from earlier runs; those stay as they are.
      const put = (name, bytes) => {
        asLaidOut.set(name, bytes);
        const path = dir + "/" + name;
        FS.mkdirTree(path.slice(0, path.lastIndexOf("/")));
        if (!FS.analyzePath(path).exists) FS.writeFile(path, bytes);
      };
      for (const name of FS.readdir(assetDir)) {
        if (name !== "." && name !== "..") put(name, FS.readFile(assetDir + "/" + name));
      }
      // The installer's drives are laid out for it; every program knows
      // them, so that no program lists them as written.
      for (const [name, bytes] of start.laidOut) {
        if (start.text) put(name, bytes);
        else asLaidOut.set(name, bytes);
      }
      sync(Module, true);
      FS.chdir(start.cwd);
      post({ type: "running" });
    },
    onExit(code) {
      flushOut();
      sync(Module);
      post({ type: "exit", code });
    },
    onAbort(what) {
      flushOut();
      post({ type: "abort", what: String(what) });
    },
  });
  importScripts(start.script);
});
})();
