// SPDX-License-Identifier: MIT
// The page around one QOX program: starts NAME.js, hands its web backend
// (platform/host/web/web_backend.cpp) the canvas at a whole scale, the
// pointer and the keys, plays its speaker, keeps the directory it writes to
// in the browser's storage, shows how it ended and starts it again.
"use strict";
(function () {
  const programs = window.QOX_PROGRAMS || [];
  const wantedProgram = () => {
    const wanted = new URLSearchParams(location.search).get("program");
    return programs.includes(wanted) ? wanted : programs[0];
  };
  let program = wantedProgram();
  const dir = "/qox";          // the program's current directory, kept in IndexedDB

  const $ = (id) => document.getElementById(id);
  // A file of the page under the name the build gave it (with its content
  // hash, window.QOX_FILES).
  const pageFile = (name) => (window.QOX_FILES && window.QOX_FILES[name]) || name;
  const canvas = $("screen");
  const context = canvas.getContext("2d");
  const picture = $("picture");
  // Full screen shows the picture with its keys for a touch screen.
  const fullBox = $("picture-row");
  const stage = $("stage");
  const consoleArea = $("console");
  const status = $("status");
  const startButton = $("start");
  const ended = $("ended");

  // What the browser tests read.
  const page = (window.qox = { program, state: "loading", exitCode: null, synced: [], errors: [], tone: 0, runs: 0,
                               firstFrame: null,
                               scale: 1, audio: () => (audio ? audio.state : "none") });

  const select = $("program");
  for (const name of programs) {
    const option = document.createElement("option");
    option.value = option.textContent = name;
    select.appendChild(option);
  }

  function log(text, error) {
    const line = document.createElement("div");
    line.textContent = text;
    if (error || /^Runtime error/.test(text)) line.className = "error";
    consoleArea.appendChild(line);
    consoleArea.scrollTop = consoleArea.scrollHeight;
    if (error) page.errors.push(text);
  }
  function setStatus(text, kind) {
    status.textContent = text;
    status.className = kind || "";
  }

  // The picture: the mode at the largest whole number of device pixels per
  // mode pixel that fits the space the page gives it (the screen in full
  // screen), never less than one; what does not fit scrolls.
  let modeWidth = 640, modeHeight = 480;
  // On a touch screen the picture takes the window's whole height (the page
  // scrolls to it) beside its keys, or above them held upright.
  const touchKeys = $("touch-keys");
  let touchMode = navigator.maxTouchPoints > 0 || (window.matchMedia && matchMedia("(pointer: coarse)").matches);
  const keysBeside = () => document.documentElement.clientWidth >= document.documentElement.clientHeight;
  function touchSpace(viewWidth, viewHeight, beside) {
    const style = getComputedStyle(stage);
    const keys = beside ? 64 + 8 : 0, keyRows = beside ? 0 : 2 * 40 + 8;
    return [viewWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - keys,
            viewHeight - 8 - keyRows];
  }
  const wholeScale = (width, height, ratio) =>
    Math.max(1, Math.min(Math.floor((width * ratio + 0.01) / modeWidth), Math.floor((height * ratio + 0.01) / modeHeight)));
  function fittingScale() {
    const ratio = window.devicePixelRatio || 1;
    let width, height;
    if (document.fullscreenElement === fullBox) {
      [width, height] = touchMode ? touchSpace(fullBox.clientWidth, fullBox.clientHeight, keysBeside())
                                  : [fullBox.clientWidth, fullBox.clientHeight];
    } else if (touchMode) {
      const view = document.documentElement;
      [width, height] = touchSpace(view.clientWidth, view.clientHeight, keysBeside());
    } else {
      // The width beside the text, or all of it where the text goes below.
      const style = getComputedStyle(stage);
      const main = stage.parentElement, aside = main.querySelector("aside");
      const besides = getComputedStyle(main).flexDirection === "row";
      width = main.clientWidth - (besides ? aside.offsetWidth : 0) -
              parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      const top = picture.getBoundingClientRect().top + window.scrollY;
      height = document.documentElement.clientHeight - top - parseFloat(style.paddingBottom);
    }
    return wholeScale(width, height, ratio);
  }
  // On a touch screen the terminal's 80 x 25 cells take the type size that
  // fits the space (a monospace cell is about 0.6 x 1.2 of it).
  function fitTerminal() {
    if (!terminal || !touchMode) return;
    const view = document.documentElement;
    const [width, height] = touchSpace(view.clientWidth, view.clientHeight, keysBeside());
    const size = Math.max(6, Math.min(16, Math.floor((width - 8) / 80 / 0.61), Math.floor((height - 8) / 25 / 1.2)));
    if (terminal.options.fontSize !== size) terminal.options.fontSize = size;
  }
  // Held upright where only 1x fits, the page says that sideways gives more.
  function showTurn(scale) {
    const view = document.documentElement, ratio = window.devicePixelRatio || 1;
    const upright = view.clientHeight > view.clientWidth;
    const sideways = upright ? wholeScale(...touchSpace(view.clientHeight, view.clientWidth, true), ratio) : 1;
    const small = textPrograms.includes(program) ? terminal !== null && terminal.options.fontSize < 10
                                                 : scale === 1 && sideways > 1;
    $("turn").hidden = !(touchMode && upright && small);
  }
  // Sizes the canvas for the mode; true when its pixels changed.
  function layOut() {
    const ratio = window.devicePixelRatio || 1;
    touchKeys.hidden = !touchMode;
    document.documentElement.classList.toggle("touch", touchMode);
    fitTerminal();
    const scale = fittingScale();
    page.scale = scale;
    showTurn(scale);
    const width = modeWidth * scale, height = modeHeight * scale;
    canvas.style.width = width / ratio + "px";
    canvas.style.height = height / ratio + "px";
    if (canvas.width === width && canvas.height === height) return false;
    canvas.width = width;
    canvas.height = height;
    return true;
  }
  function relayOut() {
    // The program draws the new size at its next frame.
    if (layOut() && page.state === "running") push({ type: 4, n: [] });
    bringPictureIntoView();
  }
  // On a touch screen the picture and its keys fill the window; the page
  // above them is a scroll away.
  function bringPictureIntoView() {
    if (touchMode && document.fullscreenElement !== fullBox) {
      fullBox.scrollIntoView({ block: "start" });
    }
  }
  window.addEventListener("resize", relayOut);
  // A new devicePixelRatio (a zoom, another monitor) may come without a
  // resize.
  (function watchRatio() {
    if (!window.matchMedia) return;
    matchMedia("(resolution: " + (window.devicePixelRatio || 1) + "dppx)")
      .addEventListener("change", () => { relayOut(); watchRatio(); }, { once: true });
  })();
  document.addEventListener("fullscreenchange", () => {
    const full = document.fullscreenElement === fullBox;
    // Esc goes to the program in full screen where the browser lets a page
    // have it (holding it still leaves full screen).
    if (navigator.keyboard && navigator.keyboard.lock) {
      if (full) navigator.keyboard.lock(["Escape"]).catch(() => {});
      else navigator.keyboard.unlock();
    }
    $("fullscreen").textContent = full ? "Leave full screen" : "Full screen";
    relayOut();
    (textPrograms.includes(program) && terminal ? terminal : canvas).focus();
  });
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (fullBox.requestFullscreen) {
      fullBox.requestFullscreen().catch((e) => log("full screen: the browser refused it (" + e.message + ")", true));
    }
  }
  $("fullscreen").addEventListener("click", toggleFullscreen);
  $("leave-fullscreen").addEventListener("click", toggleFullscreen);

  // The channel to the program's worker (web/worker.js reads it): 32-bit
  // words, then a ring of messages ([length: u32][kind: u8][payload]).
  const WAKE = 0, END = 1, SIZE_ANSWER = 2, SIZE_WIDTH = 3, SIZE_HEIGHT = 4, RING_WRITE = 5, RING_READ = 6;
  const RING_START = 64, ringSize = 4 << 20;
  const KIND_EVENT = 1, KIND_TERMINAL = 2, KIND_FILE = 3;
  let control = null, ring = null, outbox = [], outboxTimer = 0;
  function wake() {
    Atomics.add(control, WAKE, 1);
    Atomics.notify(control, WAKE);
  }
  // Writes what fits of the outbox into the ring; the rest follows as the
  // program reads.
  function flushOutbox() {
    if (!control) { outbox = []; return; }
    let write = Atomics.load(control, RING_WRITE);
    const put = (bytes) => {
      const first = Math.min(bytes.length, ringSize - write);
      ring.set(bytes.subarray(0, first), write);
      if (first < bytes.length) ring.set(bytes.subarray(first), 0);
      write = (write + bytes.length) % ringSize;
    };
    const before = outbox.length;
    while (outbox.length) {
      const [kind, payload] = outbox[0];
      const free = (Atomics.load(control, RING_READ) - write - 1 + ringSize) % ringSize;
      if (5 + payload.length > free) break;
      const n = payload.length;
      put(new Uint8Array([n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF, (n >>> 24) & 0xFF, kind]));
      put(payload);
      outbox.shift();
    }
    if (outbox.length !== before) {
      Atomics.store(control, RING_WRITE, write);
      wake();
    }
    if (outbox.length && !outboxTimer) outboxTimer = setTimeout(() => { outboxTimer = 0; flushOutbox(); }, 5);
  }
  const send = (kind, payload) => { outbox.push([kind, payload]); flushOutbox(); };
  // Events for the backend, taken when the program polls: every place the
  // hand was reported at, in order. Only a program that takes none for long
  // lets moves merge, so that what waits stays bounded.
  const eventLimit = 4096;
  let lastEvent = null;
  const push = (e) => {
    if (page.state !== "running") return;
    const payload = new TextEncoder().encode(JSON.stringify(e));
    const last = outbox[outbox.length - 1];
    if (e.type === 1 && lastEvent && lastEvent.type === 1 && outbox.length >= eventLimit && last[0] === KIND_EVENT) {
      outbox[outbox.length - 1] = [KIND_EVENT, payload];
    } else send(KIND_EVENT, payload);
    lastEvent = e;
  };
  const sendTerminal = (codes) => { if (page.state === "running" && codes.length) send(KIND_TERMINAL, new Uint8Array(codes)); };
  // A place in the canvas's CSS pixels as canvas (device) pixels.
  const canvasPoint = (x, y) => [Math.floor((x * canvas.width) / canvas.clientWidth),
                                 Math.floor((y * canvas.height) / canvas.clientHeight)];
  const at = (e) => canvasPoint(e.offsetX, e.offsetY);
  const buttonBit = [1, 4, 2];  // DOM buttons 0, 1, 2: left, middle, right
  // The browser hands over about one move a frame; the samples it merged
  // into it come with it, oldest first. Their places are taken from their
  // client coordinates, as the dispatched move's lie from the canvas (not
  // every browser gives a merged sample an offset of its own), and the
  // dispatched move's place ends them.
  // A touch is the left button: only the first finger counts.
  const counts = (e) => e.isPrimary !== false;
  canvas.addEventListener("pointermove", (e) => {
    if (!counts(e)) return;
    const n = at(e);
    const dx = e.offsetX - e.clientX, dy = e.offsetY - e.clientY;
    for (const sample of e.getCoalescedEvents ? e.getCoalescedEvents() : []) {
      push({ type: 1, n: canvasPoint(sample.clientX + dx, sample.clientY + dy) });
    }
    const last = lastEvent;
    if (!last || last.type !== 1 || last.n[0] !== n[0] || last.n[1] !== n[1]) push({ type: 1, n });
  });
  canvas.addEventListener("pointerdown", (e) => {
    e.preventDefault();
    if (!counts(e)) return;
    if (e.pointerType === "touch" && !touchMode) { touchMode = true; relayOut(); }
    // While the program takes text, the device's keyboard stays up.
    if (document.activeElement !== textInput) canvas.focus({ preventScroll: true });
    canvas.setPointerCapture(e.pointerId);
    push({ type: 2, n: [...at(e), buttonBit[e.button] || 0, 1] });
  });
  canvas.addEventListener("pointerup", (e) => {
    if (counts(e)) push({ type: 2, n: [...at(e), buttonBit[e.button] || 0, 0] });
  });
  // A touch the browser takes back lets go of the button.
  canvas.addEventListener("pointercancel", (e) => {
    if (counts(e)) push({ type: 2, n: [...at(e), buttonBit[e.button] || 1, 0] });
  });
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  window.addEventListener("blur", () => push({ type: 5, n: [] }));
  // F9, which no program takes, gives the keys back to the page: the next
  // Tab or Shift+Tab moves on to the page's controls, as anywhere else. Any
  // other key, a click or the focus coming back gives the program the keys
  // again. True for a key the page keeps.
  const releaseKey = "F9";
  function keysToPage(e) {
    if (e.key === releaseKey) {
      picture.classList.add("released");
      e.preventDefault();
      return true;
    }
    if (e.key === "Tab" && picture.classList.contains("released")) return true;
    // A modifier alone (Shift of Shift+Tab) keeps them the page's.
    if (!["Shift", "Control", "Alt", "AltGraph", "Meta"].includes(e.key)) picture.classList.remove("released");
    return false;
  }
  picture.addEventListener("focusin", () => picture.classList.remove("released"));
  picture.addEventListener("pointerdown", () => picture.classList.remove("released"), true);
  canvas.addEventListener("keydown", (e) => {
    // The browser keeps its own keys for reloading, full screen and tools.
    if (e.key === "F5" || e.key === "F11" || e.key === "F12" || keysToPage(e)) return;
    const mods = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey && !e.getModifierState("AltGraph") ? 4 : 0) |
                 (e.getModifierState("AltGraph") ? 8 : 0) | (e.getModifierState("NumLock") ? 16 : 0);
    push({ type: 3, n: [mods], code: e.code, key: e.key });
    e.preventDefault();
  });

  // Keys for a touch screen. Each goes where the keyboard goes: to the
  // graphics program's keyboard, or as bytes into the installer's terminal.
  const terminalKeys = { Escape: "\x1b", Enter: "\r", Tab: "\t", Backspace: "\x7f",
                         ArrowUp: "\x1b[A", ArrowDown: "\x1b[B", ArrowRight: "\x1b[C", ArrowLeft: "\x1b[D" };
  const toTerminal = () => textPrograms.includes(program);
  function sendKey(code, key, mods = 0) {
    if (page.state !== "running") return;
    if (!toTerminal()) { push({ type: 3, n: [mods], code, key }); return; }
    sendTerminal([...(terminalKeys[code] || key)].map((ch) => ch.codePointAt(0)).filter((c) => c < 256));
  }
  // A character as the key of a US keyboard that types it; one that has
  // none there comes from the key beside left Shift, as on the keyboards
  // that carry such characters. The program gets it in code page 437.
  const punctuation = { " ": "Space", "-": "Minus", "_": "Minus", "=": "Equal", "+": "Equal", "[": "BracketLeft",
    "{": "BracketLeft", "]": "BracketRight", "}": "BracketRight", "\\": "Backslash", "|": "Backslash",
    ";": "Semicolon", ":": "Semicolon", "'": "Quote", '"': "Quote", "`": "Backquote", "~": "Backquote",
    ",": "Comma", "<": "Comma", ".": "Period", ">": "Period", "/": "Slash", "?": "Slash" };
  const shiftedDigits = ")!@#$%^&*(";
  function typeCharacter(ch) {
    if (ch === "\n" || ch === "\r") { sendKey("Enter", "Enter"); return; }
    if (toTerminal()) { sendKey("", ch); return; }
    let code;
    if (/^[a-zA-Z]$/.test(ch)) code = "Key" + ch.toUpperCase();
    else if (/^[0-9]$/.test(ch)) code = "Digit" + ch;
    else if (shiftedDigits.includes(ch)) code = "Digit" + shiftedDigits.indexOf(ch);
    else code = punctuation[ch] || "IntlBackslash";
    const shift = /^[A-Z]$/.test(ch) || shiftedDigits.includes(ch) || '_+{}|:"~<>?'.includes(ch);
    sendKey(code, ch, shift ? 1 : 0);
  }
  for (const button of touchKeys.querySelectorAll("button[data-key]")) {
    // Pressing one leaves the keyboard (and the device's) where it was.
    button.addEventListener("pointerdown", (e) => e.preventDefault());
    button.addEventListener("click", () => sendKey(button.dataset.key, button.dataset.key));
  }
  // The device's keyboard types into a hidden field; what it puts there
  // (or takes away from the two spaces the field keeps) goes on as keys.
  const textInput = $("text-input"), keyboardButton = $("show-keyboard");
  const kept = "  ";
  const resetText = () => { textInput.value = kept; textInput.setSelectionRange(kept.length, kept.length); };
  resetText();
  function takeText() {
    const now = textInput.value;
    if (now.startsWith(kept)) for (const ch of now.slice(kept.length)) typeCharacter(ch);
    else if (kept.startsWith(now)) for (let i = now.length; i < kept.length; ++i) sendKey("Backspace", "Backspace");
    else for (const ch of now.trimStart()) typeCharacter(ch);
    resetText();
  }
  let composing = false;
  textInput.addEventListener("compositionstart", () => { composing = true; });
  textInput.addEventListener("compositionend", () => { composing = false; takeText(); });
  textInput.addEventListener("input", () => { if (!composing) takeText(); });
  textInput.addEventListener("keydown", (e) => {
    if (keysToPage(e)) return;
    // Text and Backspace come through the field; the other keys as keys.
    if (["Enter", "Escape", "Tab", "ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Home", "End", "Delete"]
        .includes(e.key) && !e.isComposing) {
      sendKey(e.key, e.key, e.shiftKey ? 1 : 0);
      e.preventDefault();
    }
  });
  const keyboardUp = () => document.activeElement === textInput;
  function showKeyboard(up) {
    if (up) { resetText(); textInput.focus({ preventScroll: true }); }
    else if (keyboardUp()) (toTerminal() && terminal ? terminal : canvas).focus({ preventScroll: true });
  }
  textInput.addEventListener("focus", () => keyboardButton.setAttribute("aria-pressed", "true"));
  textInput.addEventListener("blur", () => keyboardButton.setAttribute("aria-pressed", "false"));
  keyboardButton.addEventListener("pointerdown", (e) => e.preventDefault());
  keyboardButton.addEventListener("click", () => showKeyboard(!keyboardUp()));
  // The program's text field: its keyboard comes up while it takes text
  // (a browser may wait for the next touch to show it), and goes after.
  function textEntry(editing) {
    page.textWanted = editing;
    keyboardButton.classList.toggle("wanted", editing);
    if (touchMode) showKeyboard(editing);
  }

  // The speaker: a square wave, from the first gesture on (browsers start
  // sound only then).
  let audio = null, oscillator = null, gain = null, toneHz = 0;
  function applyTone() {
    if (!audio) return;
    const t = audio.currentTime;
    const audible = toneHz > 0 && toneHz < audio.sampleRate / 2;
    if (audible) oscillator.frequency.setValueAtTime(toneHz, t);
    gain.gain.setTargetAtTime(audible ? 0.2 : 0, t, 0.001);
  }
  function startAudio() {
    if (audio || !window.AudioContext) return;
    audio = new AudioContext();
    oscillator = audio.createOscillator();
    oscillator.type = "square";
    gain = audio.createGain();
    gain.gain.value = 0;
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start();
    applyTone();
  }
  window.addEventListener("pointerdown", startAudio, true);
  window.addEventListener("keydown", startAudio, true);

  // Files: the program's directory as the browser's storage keeps it
  // (IndexedDB, a record per file under its path, as Emscripten's IDBFS
  // keeps one, so that what earlier versions of the page kept is read), the
  // changes the running program hands over, and the list of its files.
  const storeName = "FILE_DATA";
  const storedFiles = new Map();  // path below the directory -> bytes
  const laidOutFiles = new Map();  // path -> the bytes the last run put there
  const sameBytes = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
  let database = null;
  function openStorage() {
    if (database) return database;
    database = new Promise((resolve, reject) => {
      const request = indexedDB.open(dir, 21);
      request.onupgradeneeded = () => {
        const db = request.result;
        if (!db.objectStoreNames.contains(storeName)) db.createObjectStore(storeName).createIndex("timestamp", "timestamp", { unique: false });
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    return database;
  }
  // Reads every kept file into storedFiles.
  async function readKept() {
    const db = await openStorage();
    const records = db.transaction(storeName).objectStore(storeName).openCursor();
    await new Promise((resolve, reject) => {
      records.onsuccess = () => {
        const at = records.result;
        if (!at) return resolve();
        const path = String(at.key);
        if (path.startsWith(dir + "/") && at.value && at.value.contents) storedFiles.set(path.slice(dir.length + 1), new Uint8Array(at.value.contents));
        at.continue();
      };
      records.onerror = () => reject(records.error);
    });
  }
  // Saves changed files ([name, bytes, mtime]) and forgets removed ones; a
  // save follows the one before it, and whenSaved waits for them all.
  let saving = Promise.resolve();
  function save(changed, removed) {
    for (const [name, bytes] of changed) storedFiles.set(name, bytes);
    for (const name of removed) storedFiles.delete(name);
    saving = saving.then(async () => {
      const db = await openStorage();
      const transaction = db.transaction(storeName, "readwrite"), store = transaction.objectStore(storeName);
      for (const [name, bytes, mtime] of changed) store.put({ timestamp: new Date(mtime), mode: 0o100666, contents: bytes }, dir + "/" + name);
      for (const name of removed) store.delete(dir + "/" + name);
      await new Promise((resolve, reject) => {
        transaction.oncomplete = resolve;
        transaction.onerror = transaction.onabort = () => reject(transaction.error);
      });
    }).catch((e) => log("files: cannot save to the browser's storage: " + e, true));
    return saving;
  }
  const whenSaved = (then) => { saving.then(then); };
  // The files a program wrote, once kept: listed, each with a download link.
  function keptFiles(written) {
    page.synced = written;
    showFiles(written);
    $("synced").textContent = "(kept in this browser)";
  }
  function showFiles(names) {
    const list = $("file-list");
    list.textContent = "";
    for (const name of names) {
      const item = document.createElement("li");
      const link = document.createElement("a");
      link.textContent = name;
      link.href = "#";
      link.addEventListener("click", (e) => {
        e.preventDefault();
        const blob = new Blob([storedFiles.get(name) || new Uint8Array()], { type: "application/octet-stream" });
        const url = URL.createObjectURL(blob);
        const a = document.createElement("a");
        a.href = url;
        a.download = name;
        a.click();
        setTimeout(() => URL.revokeObjectURL(url), 10000);
      });
      item.appendChild(link);
      list.appendChild(item);
    }
  }
  // A kept file's bytes, for the browser tests.
  page.file = (name) => (storedFiles.has(name) ? Array.from(storedFiles.get(name)) : null);

  // A file from the user's machine, under a plain DOS-like name only: kept,
  // and handed to the running program's directory.
  $("upload").addEventListener("change", async (e) => {
    for (const file of e.target.files) {
      const name = file.name;
      if (!/^[A-Za-z0-9_][A-Za-z0-9_.-]{0,63}$/.test(name)) {
        log("upload: '" + name + "' is not taken: names of letters, digits, '_', '-' and '.' only", true);
        continue;
      }
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (bytes.length + 64 > ringSize) {
        log("upload: '" + name + "' is larger than " + (ringSize >> 20) + " MB and is not taken", true);
        continue;
      }
      await save([[name, bytes, Date.now()]], []);
      if (page.state === "running") {
        const nameBytes = new TextEncoder().encode(name);
        const payload = new Uint8Array(2 + nameBytes.length + bytes.length);
        payload.set([nameBytes.length & 0xFF, nameBytes.length >> 8]);
        payload.set(nameBytes, 2);
        payload.set(bytes, 2 + nameBytes.length);
        send(KIND_FILE, payload);
      } else {
        // Listed unless it is the asset or laid-out file as it was.
        const original = laidOutFiles.get(name);
        const others = page.synced.filter((n) => n !== name);
        keptFiles(original && sameBytes(original, bytes) ? others : [...others, name]);
      }
      log("upload: " + name + " put into the program's directory");
    }
    e.target.value = "";
  });

  // How the run ended, over the picture: the code and what the program
  // said on standard error, its run-time error line among it.
  let runErrors = [];
  function showEnd(code) {
    const failed = code !== 0;
    $("ended-title").textContent = failed
      ? program + " stopped with exit code " + code
      : program + " ended with exit code 0";
    $("ended-lines").textContent = runErrors.slice(-8).join("\n");
    ended.className = failed ? "failed" : "";
    ended.hidden = false;
    $("restart").focus();
  }

  // The installer's terminal: a terminal widget (xterm.js, its DOM
  // renderer, so that its text is in the page) of 80 x 25 in the 16 text
  // colours. What the program writes on standard output goes to it byte
  // for byte; what is typed into it waits for the program's reads.
  const textPrograms = ["setup"];
  const terminalBox = $("terminal");
  let terminal = null, terminalOut = [];
  // Its style sheet is read as text, so that a server that does not know
  // the type of .css files still serves it.
  function withTerminalWidget(then) {
    if (window.Terminal) return then();
    const failed = (what) => setStatus("Cannot load the terminal widget (" + what + ")", "failed");
    fetch(pageFile("xterm/xterm.css")).then((r) => (r.ok ? r.text() : Promise.reject(new Error(r.status)))).then((css) => {
      const style = document.createElement("style");
      style.textContent = css;
      document.head.appendChild(style);
      const script = document.createElement("script");
      script.src = pageFile("xterm/xterm.js");
      script.onload = then;
      script.onerror = () => failed("xterm/xterm.js");
      document.head.appendChild(script);
    }, () => failed("xterm/xterm.css"));
  }
  function openTerminal() {
    if (!terminal) {
      const Terminal = window.Terminal.Terminal || window.Terminal;
      terminal = new Terminal({
        cols: 80, rows: 25, cursorBlink: true, convertEol: true, scrollback: 0,
        fontFamily: "monospace", fontSize: 16,
        theme: {
          background: "#000000", foreground: "#aaaaaa", cursor: "#aaaaaa",
          black: "#000000", blue: "#0000aa", green: "#00aa00", cyan: "#00aaaa",
          red: "#aa0000", magenta: "#aa00aa", yellow: "#aa5500", white: "#aaaaaa",
          brightBlack: "#555555", brightBlue: "#5555ff", brightGreen: "#55ff55", brightCyan: "#55ffff",
          brightRed: "#ff5555", brightMagenta: "#ff55ff", brightYellow: "#ffff55", brightWhite: "#ffffff",
        },
      });
      terminal.open(terminalBox);
      fitTerminal();
      // Ctrl+C and Ctrl+Break end the installer as they do in a terminal
      // on the desktop.
      terminal.onData((data) => {
        if (page.state !== "running") return;
        if (data.includes("\x03")) { stopRun(); return; }
        sendTerminal([...data].map((ch) => ch.codePointAt(0)).filter((c) => c < 256));
      });
      terminal.attachCustomKeyEventHandler((e) => {
        if (e.type !== "keydown") return true;
        if (keysToPage(e)) return false;
        if (!(e.ctrlKey && (e.code === "Pause" || e.key === "Cancel"))) return true;
        stopRun();
        return false;
      });
    }
    terminal.reset();
    terminal.focus();
    // Its type size decides whether the word to turn the device shows.
    layOut();
  }
  // Standard output in bytes: to the terminal at the next chance, and its
  // "Runtime error" lines to the page's word on the end.
  let outLine = [];
  function terminalByte(code) {
    if (code === null || code === undefined) return;
    terminalOut.push(code & 0xFF);
    if (terminalOut.length === 1) queueMicrotask(flushTerminal);
    if (code === 10) {
      const text = String.fromCharCode(...outLine).replace(/\x1b\[[0-9;]*[A-Za-z]/g, "").replace(/\r/g, "");
      outLine = [];
      if (/^Runtime error/.test(text)) { runErrors.push(text); log(text, false); }
    } else outLine.push(code & 0xFF);
  }
  function flushTerminal() {
    if (terminal && terminalOut.length) terminal.write(new Uint8Array(terminalOut));
    terminalOut = [];
  }
  // The installer's drives as scripts/setup-drives.sh lays them out: C:
  // with the command interpreter and the compiler (run inside the module,
  // setup_programs.cpp), A: with the sample sources. Files already there
  // stay; what the page puts there is not listed as written.
  const drives = "setup";
  function driveFiles() {
    const files = { "c/TP/BIN/TPC.EXE": "The stand-in compiler, run inside the page.\r\n",
                    "c/COMMAND.COM": "The command interpreter, run inside the page.\r\n",
                    "a/README.TXT": "Sample sources for trying the QOX installer.\r\n" };
    for (const name of ["vesa256", "WOBEdit", "window", "editor", "demo", "demo2", "loader", "popwin", "gui", "calc",
                        "cdplayer"]) {
      const kind = ["vesa256", "window", "editor"].includes(name) ? "unit" : "program";
      files["a/" + name + ".pas"] = kind + " " + name + ";\r\n{ A sample source for trying the installer. }\r\n";
    }
    for (const name of ["fx", "bitmap", "io", "video", "ini", "mousei", "qox"]) {
      files["a/QOX/" + name + ".pas"] = "unit " + name + ";\r\n{ A sample unit for trying the installer. }\r\n";
    }
    return files;
  }
  // The drives' files as laid out (not listed as written, whichever
  // program lists the directory: all share it).
  const laidOut = Object.entries(driveFiles()).map(([name, text]) => [drives + "/" + name, new TextEncoder().encode(text)]);

  // The run: a worker of its own for each (web/worker.js), so each starts
  // from a clean runtime, with the channel it reads the page's input from.
  let worker = null, stopTimer = 0, afterEnd = [], starts = 0;
  // The page's files, each fetched once a visit: a program chosen again, or
  // another one (all share the assets package), starts from what came.
  const fetched = new Map();
  function fetchOnce(name, as) {
    const url = pageFile(name);
    if (!fetched.has(url)) {
      const response = fetch(url).then((r) => (r.ok ? r[as]() : Promise.reject(new Error(name + ": " + r.status))));
      response.catch(() => fetched.delete(url));
      fetched.set(url, response);
    }
    return fetched.get(url);
  }
  // A script of the page as a URL a worker loads (a blob of what came).
  const scripts = new Map();
  async function scriptUrl(name) {
    if (!scripts.has(name)) {
      const text = await fetchOnce(name, "text");
      scripts.set(name, URL.createObjectURL(new Blob([text], { type: "text/javascript" })));
    }
    return scripts.get(name);
  }
  async function start() {
    if (!program) return;
    const thisStart = ++starts;
    page.program = program;
    page.state = "loading";
    page.exitCode = null;
    page.picture = undefined;
    page.stopAsked = page.stopTook = null;
    ++page.runs;
    const text = textPrograms.includes(program);
    if (text && !window.Terminal) { withTerminalWidget(start); --page.runs; return; }
    canvas.hidden = text;
    terminalBox.hidden = !text;
    if (text) openTerminal();
    outbox = [];
    lastEvent = null;
    runErrors = [];
    ended.hidden = true;
    startButton.disabled = true;
    stopButton.disabled = true;
    select.value = program;
    setStatus("Loading " + program + "…");
    showHowTo();
    document.title = program + " - QOX";
    if (!window.crossOriginIsolated) {
      setStatus("The page cannot run programs: its server does not isolate it (see the guide's web server section)", "failed");
      page.state = "aborted";
      return;
    }
    let code;
    try {
      code = await Promise.all([scriptUrl(program + ".js"), fetchOnce(program + ".wasm", "arrayBuffer"),
                                fetchOnce("assets.data", "arrayBuffer"), scriptUrl("worker.js"),
                                readKept().catch((e) => log("files: the browser's storage cannot be read (" + e +
                                                            "); starting without it", true))]);
    } catch (e) {
      if (thisStart !== starts) return;
      page.state = "aborted";
      setStatus("Cannot load " + program + " (" + e.message + ")", "failed");
      startButton.disabled = false;
      return;
    }
    if (thisStart !== starts) return;  // another start came meanwhile
    const channel = new SharedArrayBuffer(RING_START + ringSize);
    control = new Int32Array(channel, 0, RING_START / 4);
    ring = new Uint8Array(channel, RING_START);
    const env = {};
    if (text) {
      env.QOX_DRIVE_C = dir + "/" + drives + "/c";
      env.QOX_DRIVE_A = dir + "/" + drives + "/a";
      env.COMSPEC = "C:\\COMMAND.COM";
      // Shorter pauses for the tests: ?pause-unit=MICROSECONDS.
      const unit = new URLSearchParams(location.search).get("pause-unit");
      if (unit && /^[0-9]{1,6}$/.test(unit)) env.QOX_PAUSE_UNIT_US = unit;
    }
    const run = (worker = new Worker(code[3]));
    run.onmessage = (m) => { if (run === worker) fromProgram(m.data); };
    // What the worker could not handle ends the run with its word.
    run.onerror = (e) => {
      e.preventDefault();
      if (run === worker) aborted(e.message || "the program's worker failed");
    };
    run.postMessage({
      type: "start", channel, text, env, laidOut, kept: [...storedFiles],
      script: code[0], wasm: code[1], assets: code[2],
      cwd: text ? dir + "/" + drives + "/c" : dir,
    });
  }

  // What the program's worker says.
  let errorLine = [];
  function fromProgram(m) {
    const text = textPrograms.includes(program);
    switch (m.type) {
      // A graphics program runs once its mode shows.
      case "running":
        if (text) running();
        break;
      case "mode":
        page.picture = m.picture;
        if (page.state === "loading") running();
        break;
      case "print":
        if (/^Runtime error/.test(m.text)) runErrors.push(m.text);
        log(m.text, false);
        break;
      case "printErr":
        runErrors.push(m.text);
        log(m.text, /error|cannot|missing/i.test(m.text));
        break;
      // The installer's output is its terminal's (a line end there starts
      // the next line at its left, as a terminal's output modes do); its
      // errors show there and in the console.
      case "stdout":
        for (const code of m.bytes) terminalByte(code);
        break;
      case "stderrByte":
        if (m.code === 10) {
          const line = String.fromCharCode(...errorLine);
          errorLine = [];
          runErrors.push(line);
          log(line, /error|cannot|missing/i.test(line));
        } else errorLine.push(m.code);
        break;
      case "size": {
        if (m.width > 0 && m.height > 0) { modeWidth = m.width; modeHeight = m.height; }
        layOut();
        bringPictureIntoView();
        Atomics.store(control, SIZE_WIDTH, canvas.width);
        Atomics.store(control, SIZE_HEIGHT, canvas.height);
        Atomics.store(control, SIZE_ANSWER, m.id);
        Atomics.notify(control, SIZE_ANSWER);
        break;
      }
      case "rows":
        // The first picture of this visit, in ms from its start (the load
        // benchmark reads it).
        if (page.firstFrame === null) page.firstFrame = performance.now();
        if (m.count > 0 && m.width === canvas.width) {
          context.putImageData(new ImageData(new Uint8ClampedArray(m.bytes.buffer), m.width, m.count), 0, m.first);
        }
        break;
      case "textEntry": textEntry(m.editing); break;
      case "tone": toneHz = page.tone = m.hz; applyTone(); break;
      case "files":
        for (const [name, bytes] of m.original) laidOutFiles.set(name, bytes);
        save(m.changed, m.removed).then(() => keptFiles(m.written));
        break;
      case "exit": finished(m.code, ""); break;
      case "abort": aborted(m.what); break;
    }
  }

  function running() {
    page.state = "running";
    stopButton.disabled = false;
    setStatus(program + " is running");
    if (textPrograms.includes(program)) terminal.focus();
    else canvas.focus({ preventScroll: true });
    bringPictureIntoView();
  }

  // The end of the run, with its exit code (and what the page did to end
  // it, if it had to).
  function finished(code, how) {
    clearTimeout(stopTimer);
    stopTimer = 0;
    if (worker) worker.terminate();
    worker = null;
    control = null;
    page.exitCode = code;
    page.state = "exited";
    // How long a Stop took, from the press to the program's end.
    if (page.stopAsked !== null) page.stopTook = performance.now() - page.stopAsked;
    stopButton.disabled = true;
    setStatus(program + " ended with exit code " + code + how + (code === 0 ? "" : " (see the console)"),
              code === 0 ? "ended" : "failed");
    toneHz = page.tone = 0;
    applyTone();
    showEnd(code);
    whenSaved(() => {
      startButton.disabled = false;
      for (const then of afterEnd.splice(0)) then();
    });
  }
  function aborted(what) {
    clearTimeout(stopTimer);
    stopTimer = 0;
    if (worker) worker.terminate();
    worker = null;
    control = null;
    page.state = "aborted";
    stopButton.disabled = true;
    setStatus(program + " stopped: " + what, "failed");
    log(String(what), true);
    runErrors.push(String(what));
    showEnd(-1);
    startButton.disabled = false;
    for (const then of afterEnd.splice(0)) then();
  }

  // Stop: the program ends as on Ctrl+C on the desktop (exit code 130),
  // through its exit chain, at its next poll; then comes `then`. One that
  // does not poll within a second is ended at once, with what it had
  // handed over kept.
  const stopSignal = 2, hardStopMs = 1000;
  function stopRun(then) {
    if (then) afterEnd.push(then);
    if (!worker) { for (const next of afterEnd.splice(0)) next(); return; }
    if (stopTimer) return;
    page.stopAsked = performance.now();
    setStatus("Stopping " + program + "…");
    Atomics.store(control, END, stopSignal);
    wake();
    stopTimer = setTimeout(() => {
      stopTimer = 0;
      log(program + " did not stop in time; ended at once", true);
      finished(128 + stopSignal, " (ended at once)");
    }, hardStopMs);
  }
  const stopButton = $("stop");
  stopButton.addEventListener("click", () => stopRun());

  // Starts the chosen program again once its files are saved.
  function restart() {
    if (page.state === "running" || page.state === "loading") return;
    whenSaved(start);
  }
  startButton.addEventListener("click", restart);
  $("restart").addEventListener("click", restart);

  // Another program: a running one is stopped first (its exit chain saves
  // what it has), then the other starts, in this page.
  function switchTo(name) {
    stopRun(() => {
      program = name;
      start();
    });
  }
  select.addEventListener("change", () => {
    const search = new URLSearchParams(location.search);
    search.set("program", select.value);
    history.pushState(null, "", "?" + search);
    switchTo(select.value);
  });
  window.addEventListener("popstate", () => {
    const wanted = wantedProgram();
    if (wanted !== program) switchTo(wanted);
  });

  function showHowTo() {
    const howto = $("howto");
    howto.textContent = "";
    $("howto-title").textContent = "How to use " + program;
    const text = document.getElementById("howto-" + program);
    if (text) howto.appendChild(text.content.cloneNode(true));
  }

  layOut();
  if (!program) {
    setStatus("This page was built without programs.", "failed");
    return;
  }
  start();
})();
