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
  const assetDir = "/assets";  // the build's assets, packed with the program

  const $ = (id) => document.getElementById(id);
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
    if (layOut() && page.state === "running") events.push({ type: 4, n: [] });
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

  // Events for the backend, taken when the program polls: every place the
  // hand was reported at, in order. Only a program that takes none for long
  // lets moves merge, so that the queue stays bounded.
  let events = [];
  const eventLimit = 4096;
  const push = (e) => {
    if (page.state !== "running") return;
    const last = events[events.length - 1];
    if (e.type === 1 && last && last.type === 1 && events.length >= eventLimit) events[events.length - 1] = e;
    else events.push(e);
  };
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
    const last = events[events.length - 1];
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
    for (const ch of terminalKeys[code] || key) {
      const c = ch.codePointAt(0);
      if (c < 256) terminalInput.push(c);
    }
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

  // Files: the directory's contents, its saving into IndexedDB and the list.
  // FS is the running (or last) program's file system.
  let FS = null;
  let assets = new Map();  // asset name -> bytes as packed
  let syncing = false, syncAgain = false, lastSignature = "", afterSync = [];
  const sameBytes = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
  // Every file below the directory, as a path from it ("setup/c/QOX/X").
  function allFiles(below = "") {
    const names = [];
    for (const name of FS.readdir(dir + "/" + below)) {
      if (name === "." || name === "..") continue;
      const path = below + name, st = FS.stat(dir + "/" + path);
      if (FS.isDir(st.mode)) names.push(...allFiles(path + "/"));
      else if (FS.isFile(st.mode)) names.push(path);
    }
    return names;
  }
  // The files a program wrote: not the assets or drive files the page
  // put there, as it put them.
  function written() {
    return allFiles().filter((name) => {
      const original = assets.get(name);
      return !original || !sameBytes(original, FS.readFile(dir + "/" + name));
    });
  }
  function signature() {
    return allFiles().map((name) => {
      const st = FS.stat(dir + "/" + name);
      return name + ":" + st.size + ":" + st.mtime.getTime();
    }).join("|");
  }
  function showFiles(names) {
    const list = $("file-list");
    list.textContent = "";
    const files = FS;
    for (const name of names) {
      const item = document.createElement("li");
      const link = document.createElement("a");
      link.textContent = name;
      link.href = "#";
      link.addEventListener("click", (e) => {
        e.preventDefault();
        const blob = new Blob([files.readFile(dir + "/" + name)], { type: "application/octet-stream" });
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
  // Saves the directory when it changed (always when forced); then the list
  // shows what is kept. A save asked for during one follows it, so what a
  // program writes on its way out is kept and listed too.
  function persist(force) {
    if (!FS) return;
    if (syncing) { if (force) syncAgain = true; return; }
    let now;
    try { now = signature(); } catch (e) { return; }
    if (!force && now === lastSignature) return;
    syncing = true;
    const files = FS;
    files.syncfs(false, (err) => {
      syncing = false;
      if (err) log("files: cannot save to the browser's storage: " + err, true);
      else if (files === FS) {
        lastSignature = now;
        page.synced = written();
        showFiles(page.synced);
        $("synced").textContent = "(kept in this browser)";
      }
      if (syncAgain) { syncAgain = false; persist(true); return; }
      for (const then of afterSync.splice(0)) then();
    });
  }
  // Calls then once no save is under way.
  const whenSaved = (then) => (syncing ? afterSync.push(then) : then());

  // A file from the user's machine, under a plain DOS-like name only.
  $("upload").addEventListener("change", async (e) => {
    for (const file of e.target.files) {
      const name = file.name;
      if (!/^[A-Za-z0-9_][A-Za-z0-9_.-]{0,63}$/.test(name)) {
        log("upload: '" + name + "' is not taken: names of letters, digits, '_', '-' and '.' only", true);
        continue;
      }
      if (!FS) { log("upload: wait until the program has loaded", true); continue; }
      FS.writeFile(dir + "/" + name, new Uint8Array(await file.arrayBuffer()));
      log("upload: " + name + " put into the program's directory");
    }
    e.target.value = "";
    persist(true);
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
  let terminal = null, terminalInput = [], terminalOut = [];
  // Its style sheet is read as text, so that a server that does not know
  // the type of .css files still serves it.
  function withTerminalWidget(then) {
    if (window.Terminal) return then();
    const failed = (what) => setStatus("Cannot load the terminal widget (" + what + ")", "failed");
    fetch("xterm/xterm.css").then((r) => (r.ok ? r.text() : Promise.reject(new Error(r.status)))).then((css) => {
      const style = document.createElement("style");
      style.textContent = css;
      document.head.appendChild(style);
      const script = document.createElement("script");
      script.src = "xterm/xterm.js";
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
      terminal.attachCustomKeyEventHandler((e) => e.type !== "keydown" || !keysToPage(e));
      terminal.onData((data) => {
        if (page.state !== "running") return;
        for (const ch of data) {
          const code = ch.codePointAt(0);
          if (code < 256) terminalInput.push(code);
        }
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
  // The drives' files as laid out: not listed as written, whichever
  // program lists the directory (all share it).
  for (const [name, text] of Object.entries(driveFiles())) assets.set(drives + "/" + name, new TextEncoder().encode(text));
  function layOutDrives() {
    for (const name of Object.keys(driveFiles())) {
      const path = dir + "/" + drives + "/" + name;
      FS.mkdirTree(path.slice(0, path.lastIndexOf("/")));
      if (!FS.analyzePath(path).exists) FS.writeFile(path, assets.get(drives + "/" + name));
    }
  }

  let persistTimer = 0, realm = null;
  // Loads the program's module afresh: a new Module for each run, its files
  // read back from the browser's storage.
  function start() {
    if (!program) return;
    page.program = program;
    page.state = "loading";
    page.exitCode = null;
    page.picture = undefined;
    ++page.runs;
    const text = textPrograms.includes(program);
    if (text && !window.Terminal) { withTerminalWidget(start); --page.runs; return; }
    canvas.hidden = text;
    terminalBox.hidden = !text;
    if (text) openTerminal();
    terminalInput = [];
    events = [];
    runErrors = [];
    ended.hidden = true;
    startButton.disabled = true;
    select.value = program;
    setStatus("Loading " + program + "…");
    showHowTo();
    document.title = program + " - QOX";
    clearInterval(persistTimer);
    const stderr = (text) => {
      runErrors.push(text);
      log(text, /error|cannot|missing/i.test(text));
    };
    let errorLine = [];
    const errorByte = (code) => {
      if (code === null || code === undefined) return;
      terminalByte(code);
      if (code === 10) { stderr(String.fromCharCode(...errorLine)); errorLine = []; }
      else errorLine.push(code & 0xFF);
    };
    const Module = (window.Module = {
      canvas,
      qoxEvents: events,
      qoxTerminalInput: terminalInput,
      print: (text) => {
        if (/^Runtime error/.test(text)) runErrors.push(text);
        log(text, false);
      },
      printErr: stderr,
      // The installer's output is its terminal's (a line end there starts
      // the next line at its left, as a terminal's output modes do); its
      // errors show there and in the console.
      stdout: text ? terminalByte : undefined,
      stderr: text ? errorByte : undefined,
      qoxCanvasSize(width, height) {
        if (width > 0 && height > 0) { modeWidth = width; modeHeight = height; }
        layOut();
        bringPictureIntoView();
        return [canvas.width, canvas.height];
      },
      qoxPutRows(bytes, width, first, count) {
        if (count <= 0 || width !== canvas.width) return;
        context.putImageData(new ImageData(new Uint8ClampedArray(bytes), width, count), 0, first);
      },
      qoxModeChanged(mode) { page.picture = mode; },
      qoxTextEntry: textEntry,
      qoxTone(hz) { toneHz = page.tone = hz; applyTone(); },
      preRun: [() => {
        FS = Module.FS;
        FS.mkdir(dir);
        FS.mount(realm.contentWindow.IDBFS, {}, dir);
        if (text) {
          const env = realm.contentWindow.ENV;
          env.QOX_DRIVE_C = dir + "/" + drives + "/c";
          env.QOX_DRIVE_A = dir + "/" + drives + "/a";
          env.COMSPEC = "C:\\COMMAND.COM";
          // Shorter pauses for the tests: ?pause-unit=MICROSECONDS.
          const unit = new URLSearchParams(location.search).get("pause-unit");
          if (unit && /^[0-9]{1,6}$/.test(unit)) env.QOX_PAUSE_UNIT_US = unit;
        }
        Module.addRunDependency("qox-files");
        FS.syncfs(true, (err) => {
          if (err) log("files: the browser's storage cannot be read (" + err + "); starting without it", true);
          Module.removeRunDependency("qox-files");
        });
      }],
      onRuntimeInitialized() {
        // The build's assets join the files kept from earlier runs; those
        // stay as they are.
        for (const name of FS.readdir(assetDir)) {
          if (name === "." || name === "..") continue;
          const bytes = FS.readFile(assetDir + "/" + name);
          assets.set(name, bytes);
          if (!FS.analyzePath(dir + "/" + name).exists) FS.writeFile(dir + "/" + name, bytes);
        }
        if (text) {
          layOutDrives();
          FS.chdir(dir + "/" + drives + "/c");
        } else FS.chdir(dir);
        page.synced = written();
        showFiles(page.synced);
        lastSignature = signature();
        page.state = "running";
        setStatus(program + " is running");
        if (text) terminal.focus();
        else canvas.focus({ preventScroll: true });
        bringPictureIntoView();
        persistTimer = setInterval(() => persist(false), 500);
      },
      onExit(code) {
        clearInterval(persistTimer);
        page.exitCode = code;
        page.state = "exited";
        setStatus(program + " ended with exit code " + code + (code === 0 ? "" : " (see the console)"),
                  code === 0 ? "ended" : "failed");
        toneHz = page.tone = 0;
        applyTone();
        showEnd(code);
        persist(true);
        whenSaved(() => { startButton.disabled = false; });
      },
      onAbort(what) {
        clearInterval(persistTimer);
        page.state = "aborted";
        setStatus(program + " stopped: " + what, "failed");
        log(String(what), true);
        runErrors.push(String(what));
        showEnd(-1);
        startButton.disabled = false;
      },
    });
    // The program's runtime keeps state of its own from run to run, so
    // each run gets a window of its own; its canvas, events and files stay
    // this page's.
    if (realm) realm.remove();
    realm = document.createElement("iframe");
    realm.hidden = true;
    realm.title = program + "'s runtime";
    realm.src = "run.html";
    realm.addEventListener("load", () => {
      const runtime = realm.contentWindow;
      runtime.Module = Module;
      const script = runtime.document.createElement("script");
      script.src = program + ".js";
      script.onerror = () => setStatus("Cannot load " + program + ".js", "failed");
      runtime.document.body.appendChild(script);
    }, { once: true });
    document.body.appendChild(realm);
  }

  // Starts the chosen program again once its files are saved.
  function restart() {
    if (page.state === "running" || page.state === "loading") return;
    whenSaved(start);
  }
  startButton.addEventListener("click", restart);
  $("restart").addEventListener("click", restart);

  // Another program: at once when none runs; a running one cannot be
  // stopped from outside, so its files are saved and the page loads anew.
  select.addEventListener("change", () => {
    const search = new URLSearchParams(location.search);
    search.set("program", select.value);
    const url = "?" + search;
    if (page.state === "running" || page.state === "loading") {
      if (!confirm(program + " is still running: what it has not saved is lost. Start " + select.value + " instead?")) {
        select.value = program;
        return;
      }
      persist(true);
      whenSaved(() => { location.search = url; });
      return;
    }
    program = select.value;
    history.pushState(null, "", url);
    whenSaved(start);
  });
  window.addEventListener("popstate", () => {
    const wanted = wantedProgram();
    if (wanted === program) return;
    if (page.state === "running" || page.state === "loading") location.reload();
    else { program = wanted; whenSaved(start); }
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
