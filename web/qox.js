// The page around one QOX program: starts NAME.js, hands its web backend
// (platform/host/web/web_backend.cpp) the canvas, the pointer and the keys,
// plays its speaker, keeps the directory it writes to in the browser's
// storage and shows how it ended.
"use strict";
(function () {
  const programs = window.QOX_PROGRAMS || [];
  const wanted = new URLSearchParams(location.search).get("program");
  const program = programs.includes(wanted) ? wanted : programs[0];
  const dir = "/qox";          // the program's current directory, kept in IndexedDB
  const assetDir = "/assets";  // the build's assets, packed with the program

  const $ = (id) => document.getElementById(id);
  const canvas = $("screen");
  const context = canvas.getContext("2d");
  const consoleArea = $("console");
  const status = $("status");

  // What the browser tests read.
  const page = (window.qox = { program, state: "loading", exitCode: null, synced: [], errors: [], tone: 0,
                               audio: () => (audio ? audio.state : "none") });

  const select = $("program");
  for (const name of programs) {
    const option = document.createElement("option");
    option.value = option.textContent = name;
    option.selected = name === program;
    select.appendChild(option);
  }
  select.addEventListener("change", () => {
    location.search = "?program=" + encodeURIComponent(select.value);
  });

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

  // Events for the backend, taken when the program polls: every place the
  // hand was reported at, in order. Only a program that takes none for long
  // lets moves merge, so that the queue stays bounded.
  const events = [];
  const eventLimit = 4096;
  const push = (e) => {
    const last = events[events.length - 1];
    if (e.type === 1 && last && last.type === 1 && events.length >= eventLimit) events[events.length - 1] = e;
    else events.push(e);
  };
  const at = (e) => [Math.floor(e.offsetX), Math.floor(e.offsetY)];
  const buttonBit = [1, 4, 2];  // DOM buttons 0, 1, 2: left, middle, right
  // The browser hands over about one move a frame; the samples it merged
  // into it come with it, oldest first. Their places are taken from their
  // client coordinates, as the dispatched move's lie from the canvas (not
  // every browser gives a merged sample an offset of its own), and the
  // dispatched move's place ends them.
  canvas.addEventListener("pointermove", (e) => {
    const n = at(e);
    const dx = e.offsetX - e.clientX, dy = e.offsetY - e.clientY;
    for (const sample of e.getCoalescedEvents ? e.getCoalescedEvents() : []) {
      push({ type: 1, n: [Math.floor(sample.clientX + dx), Math.floor(sample.clientY + dy)] });
    }
    const last = events[events.length - 1];
    if (!last || last.type !== 1 || last.n[0] !== n[0] || last.n[1] !== n[1]) push({ type: 1, n });
  });
  canvas.addEventListener("pointerdown", (e) => {
    canvas.focus();
    canvas.setPointerCapture(e.pointerId);
    push({ type: 2, n: [...at(e), buttonBit[e.button] || 0, 1] });
    e.preventDefault();
  });
  canvas.addEventListener("pointerup", (e) => push({ type: 2, n: [...at(e), buttonBit[e.button] || 0, 0] }));
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  window.addEventListener("blur", () => push({ type: 5, n: [] }));
  canvas.addEventListener("keydown", (e) => {
    // The browser keeps its own keys for reloading, full screen and tools.
    if (e.key === "F5" || e.key === "F11" || e.key === "F12") return;
    const mods = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey && !e.getModifierState("AltGraph") ? 4 : 0) |
                 (e.getModifierState("AltGraph") ? 8 : 0) | (e.getModifierState("NumLock") ? 16 : 0);
    push({ type: 3, n: [mods], code: e.code, key: e.key });
    e.preventDefault();
  });
  new ResizeObserver(() => push({ type: 4, n: [] })).observe(canvas);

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
  let assets = new Map();  // asset name -> bytes as packed
  let syncing = false, lastSignature = "";
  const sameBytes = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
  function written() {
    const FS = Module.FS;
    return FS.readdir(dir).filter((name) => {
      if (name === "." || name === "..") return false;
      if (!FS.isFile(FS.stat(dir + "/" + name).mode)) return false;
      const asset = assets.get(name);
      return !asset || !sameBytes(asset, FS.readFile(dir + "/" + name));
    });
  }
  function signature() {
    const FS = Module.FS;
    return FS.readdir(dir).map((name) => {
      const st = FS.stat(dir + "/" + name);
      return name + ":" + st.size + ":" + st.mtime.getTime();
    }).join("|");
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
        const blob = new Blob([Module.FS.readFile(dir + "/" + name)], { type: "application/octet-stream" });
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
  // Saves the directory when it changed; then the list shows what is kept.
  function persist(force) {
    if (syncing || !Module.FS) return;
    let now;
    try { now = signature(); } catch (e) { return; }
    if (!force && now === lastSignature) return;
    syncing = true;
    Module.FS.syncfs(false, (err) => {
      syncing = false;
      if (err) { log("files: cannot save to the browser's storage: " + err, true); return; }
      lastSignature = now;
      page.synced = written();
      showFiles(page.synced);
      $("synced").textContent = "(kept in this browser)";
    });
  }

  // A file from the user's machine, under a plain DOS-like name only.
  $("upload").addEventListener("change", async (e) => {
    for (const file of e.target.files) {
      const name = file.name;
      if (!/^[A-Za-z0-9_][A-Za-z0-9_.-]{0,63}$/.test(name)) {
        log("upload: '" + name + "' is not taken: names of letters, digits, '_', '-' and '.' only", true);
        continue;
      }
      Module.FS.writeFile(dir + "/" + name, new Uint8Array(await file.arrayBuffer()));
      log("upload: " + name + " put into the program's directory");
    }
    e.target.value = "";
    persist(true);
  });

  window.Module = {
    canvas,
    qoxEvents: events,
    print: (text) => log(text, false),
    printErr: (text) => log(text, /error|cannot|missing/i.test(text)),
    qoxCanvasSize() {
      const w = Math.max(1, Math.floor(canvas.clientWidth));
      const h = Math.max(1, Math.floor(canvas.clientHeight));
      if (canvas.width !== w || canvas.height !== h) { canvas.width = w; canvas.height = h; }
      return [w, h];
    },
    qoxPutRows(bytes, width, first, count) {
      if (count <= 0 || width !== canvas.width) return;
      context.putImageData(new ImageData(new Uint8ClampedArray(bytes), width, count), 0, first);
    },
    qoxModeChanged(picture) { page.picture = picture; },
    qoxTone(hz) { toneHz = page.tone = hz; applyTone(); },
    preRun: [() => {
      const FS = Module.FS;
      FS.mkdir(dir);
      FS.mount(IDBFS, {}, dir);
      addRunDependency("qox-files");
      FS.syncfs(true, (err) => {
        if (err) log("files: the browser's storage cannot be read (" + err + "); starting without it", true);
        removeRunDependency("qox-files");
      });
    }],
    onRuntimeInitialized() {
      // The build's assets join the files kept from earlier runs; those
      // stay as they are.
      const FS = Module.FS;
      for (const name of FS.readdir(assetDir)) {
        if (name === "." || name === "..") continue;
        const bytes = FS.readFile(assetDir + "/" + name);
        assets.set(name, bytes);
        if (!FS.analyzePath(dir + "/" + name).exists) FS.writeFile(dir + "/" + name, bytes);
      }
      FS.chdir(dir);
      page.synced = written();
      showFiles(page.synced);
      lastSignature = signature();
      page.state = "running";
      setStatus(program + " is running");
      canvas.focus();
      setInterval(() => persist(false), 500);
    },
    onExit(code) {
      page.exitCode = code;
      page.state = "exited";
      setStatus(program + " ended with exit code " + code + (code === 0 ? "" : " (see the console)"),
                code === 0 ? "ended" : "failed");
      persist(true);
    },
    onAbort(what) {
      page.state = "aborted";
      setStatus(program + " stopped: " + what, "failed");
      log(String(what), true);
    },
  };

  if (!program) {
    setStatus("This page was built without programs.", "failed");
    return;
  }
  document.title = program + " - QOX";
  const script = document.createElement("script");
  script.src = program + ".js";
  script.onerror = () => setStatus("Cannot load " + program + ".js", "failed");
  document.body.appendChild(script);
})();
