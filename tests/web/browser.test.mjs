// SPDX-License-Identifier: MIT
// The programs of the browser build in headless Chromium, driven with real
// input events, their canvas compared pixel for pixel with the headless
// backend's snapshots of the same steps run natively.
//
// Run by scripts/test-web.sh, which builds both and sets:
//   QOX_WEB_PAGE      the page (build-web/page)
//   QOX_NATIVE_BUILD  the native release build (build)
//   QOX_CHROMIUM      the browser (default /usr/bin/chromium)
import { after, afterEach, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, utimesSync, writeFileSync } from "node:fs";
import { get as httpGet } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, brotliDecompressSync, gunzipSync, gzipSync } from "node:zlib";
import puppeteer from "puppeteer-core";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const pageDir = process.env.QOX_WEB_PAGE || join(root, "build-web", "page");
const nativeBuild = process.env.QOX_NATIVE_BUILD || join(root, "build");
const chromium = process.env.QOX_CHROMIUM || "/usr/bin/chromium";

const scratch = mkdtempSync(join(tmpdir(), "qox-web-"));
let server, baseUrl, browser;

// Waits for check() to give a value other than undefined, up to ms; then
// fails with what describe() says about the last state.
async function until(what, ms, check, describeLast = () => "") {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value !== undefined) return value;
    if (Date.now() > deadline) assert.fail(`timed out after ${ms} ms waiting for ${what}${await describeLast()}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// serve.mjs on dir; resolves to its address. The page's server is `server`.
function startServer(dir = pageDir, onStart = (child) => { server = child; }) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [join(root, "web", "serve.mjs"), dir, "0"], { stdio: ["ignore", "pipe", "pipe"] });
    onStart(child);
    let out = "", err = "";
    const timer = setTimeout(() => reject(new Error("the page server did not start in 10 s: " + err)), 10000);
    child.stdout.on("data", (d) => {
      out += d;
      const m = /at (http:\/\/127\.0\.0\.1:\d+\/)/.exec(out);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    child.stderr.on("data", (d) => { err += d; });
    child.on("exit", (code) => { clearTimeout(timer); reject(new Error(`the page server ended (${code}): ${err}`)); });
  });
}

// The program run natively under the headless backend with this script, in
// a fresh copy of the assets; returns its directory.
function runHeadless(program, script) {
  const dir = mkdtempSync(join(scratch, program + "-"));
  cpSync(join(nativeBuild, "assets"), dir, { recursive: true });
  writeFileSync(join(dir, "steps.qs"), script);
  execFileSync(join(nativeBuild, "demos", program), [], {
    cwd: dir, env: { ...process.env, QOX_SCRIPT: "steps.qs", QOX_BACKEND: "headless" }, stdio: "pipe", timeout: 60000,
  });
  return dir;
}

// A PNG snapshot as packed RGB bytes (Debian's Python with python3-pil).
function pngRgb(path) {
  return execFileSync("/usr/bin/python3", ["-c",
    "import sys; from PIL import Image; sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGB').tobytes())",
    path], { maxBuffer: 64 << 20 });
}

async function openProgram(page, program) {
  await page.goto(baseUrl + "?program=" + program);
  await until(program + " to show its mode", 30000,
    () => page.evaluate(() => (window.qox.picture && window.qox.state === "running") || undefined),
    () => page.evaluate(() => `; state ${window.qox.state}, console: ${document.getElementById("console").textContent}`));
}

// The canvas as the mode's pixels (one sample per mode pixel), packed RGB.
async function modePixels(page) {
  const b64 = await page.evaluate(() => {
    const p = window.qox.picture, canvas = document.getElementById("screen");
    const scale = p.width / p.modeWidth;
    const data = canvas.getContext("2d").getImageData(p.x, p.y, p.width, p.height).data;
    const out = new Uint8Array(p.modeWidth * p.modeHeight * 3);
    for (let y = 0, o = 0; y < p.modeHeight; ++y)
      for (let x = 0; x < p.modeWidth; ++x, o += 3) {
        const i = ((y * scale) * p.width + x * scale) * 4;
        out[o] = data[i]; out[o + 1] = data[i + 1]; out[o + 2] = data[i + 2];
      }
    let s = "";
    for (let i = 0; i < out.length; i += 0x8000) s += String.fromCharCode.apply(null, out.subarray(i, i + 0x8000));
    return btoa(s);
  });
  return Buffer.from(b64, "base64");
}

function firstDifference(a, b, width) {
  if (a.length !== b.length) return `sizes differ: ${a.length} and ${b.length} bytes`;
  let count = 0, first = -1;
  for (let i = 0; i < a.length; i += 3)
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) { if (first < 0) first = i / 3; ++count; }
  if (count === 0) return "";
  return `${count} pixels differ, the first at (${first % width}, ${Math.floor(first / width)})`;
}

// Where a failed comparison leaves both screens, as PPM pictures.
const outputDir = process.env.QOX_WEB_OUTPUT || join(root, "build-web", "test-output");
function keepScreens(name, actual, expected, width) {
  mkdirSync(outputDir, { recursive: true });
  const height = expected.length / 3 / width;
  const ppm = (rgb) => Buffer.concat([Buffer.from(`P6\n${width} ${rgb.length / 3 / width}\n255\n`), rgb]);
  writeFileSync(join(outputDir, name + ".actual.ppm"), ppm(actual));
  writeFileSync(join(outputDir, name + ".expected.ppm"), ppm(expected));
  return ` (both screens, ${width} x ${height}, in ${outputDir}/${name}.{actual,expected}.ppm)`;
}

// Waits until the canvas shows expected (RGB of a width-wide mode).
async function expectScreen(page, expected, width, name) {
  let last = "", actual = null;
  await until(name, 15000, async () => {
    actual = await modePixels(page);
    last = firstDifference(actual, expected, width);
    return last === "" ? true : undefined;
  }, () => ": " + last + keepScreens(name, actual, expected, width));
}

// Waits until the canvas stops changing (the program's first drawing done).
async function settle(page) {
  let previous = null, sameSince = Date.now();
  await until("the screen to settle", 20000, async () => {
    const now = await modePixels(page);
    if (!previous || !now.equals(previous)) { previous = now; sameSince = Date.now(); return undefined; }
    return Date.now() - sameSince >= 400 ? true : undefined;
  });
}

// The page point over the centre of mode pixel (x, y); the picture's
// numbers are device pixels.
async function at(page, x, y) {
  const { left, top, p, ratio } = await page.evaluate(() => {
    const r = document.getElementById("screen").getBoundingClientRect();
    return { left: r.left, top: r.top, p: window.qox.picture, ratio: window.devicePixelRatio };
  });
  const scale = p.width / p.modeWidth;
  return { x: left + (p.x + x * scale + scale / 2) / ratio, y: top + (p.y + y * scale + scale / 2) / ratio };
}
async function moveTo(page, x, y, steps = 1) {
  const q = await at(page, x, y);
  await page.mouse.move(q.x, q.y, { steps });
}

const pause = (ms) => new Promise((r) => setTimeout(r, ms));
// A click as a hand makes one: there, down, a moment, up.
async function click(page, x, y) {
  await moveTo(page, x, y, 4);
  await page.mouse.down();
  await pause(40);
  await page.mouse.up();
  await pause(40);
}
async function drag(page, x1, y1, x2, y2) {
  await moveTo(page, x1, y1, 4);
  await page.mouse.down();
  await pause(40);
  await moveTo(page, x2, y2, 10);
  await pause(40);
  await page.mouse.up();
  await pause(40);
}

async function exitCode(page) {
  return until("the program to end", 15000,
    () => page.evaluate(() => (window.qox.state === "exited" ? window.qox.exitCode : undefined)),
    () => page.evaluate(() => `; state ${window.qox.state}`));
}

before(async () => {
  assert.ok(existsSync(join(pageDir, "index.html")), `no page at ${pageDir}: build it with bash scripts/web.sh --build`);
  baseUrl = await startServer();
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: join(scratch, "profile"),
    args: ["--no-sandbox", "--disable-gpu", "--force-color-profile=srgb", "--mute-audio"],
    protocolTimeout: 60000,
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) { server.removeAllListeners("exit"); server.kill(); }
  rmSync(scratch, { recursive: true, force: true });
});

// Each test in a browser context of its own: storage of its own, kept over
// reloads within the test.
async function newPage(viewport = { width: 1400, height: 1000 }) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(viewport);
  page.on("pageerror", (e) => pageErrors.push(e.message));
  return page;
}
// An uncaught error in any page fails the test that made it.
const pageErrors = [];
afterEach(() => {
  const errors = pageErrors.splice(0);
  assert.deepEqual(errors, [], "uncaught page errors");
});

describe("sinewave in the page", () => {
  test("its window dragged by the title bar is the headless run's screen, and Esc ends it with code 0", async () => {
    const dir = runHeadless("sinewave", [
      "wait 10", "move 100 30", "drag 100 30 300 130", "move 600 400", "wait 10", "snap dragged.png", "key Esc", ""].join("\n"));
    const expected = pngRgb(join(dir, "dragged.png"));
    const page = await newPage();
    await openProgram(page, "sinewave");
    await settle(page);
    await moveTo(page, 100, 30);
    await page.mouse.down();
    await moveTo(page, 300, 130, 25);
    await page.mouse.up();
    await moveTo(page, 600, 400, 10);
    await expectScreen(page, expected, 640, "sinewave-dragged");
    await page.keyboard.press("Escape");
    assert.equal(await exitCode(page), 0);
    await page.browserContext().close();
  });
});

describe("the page's files", () => {
  test("an uploaded file is listed, offered back byte for byte and still there after a reload", async () => {
    const bytes = Buffer.from([0, 1, 2, 250, 255, 10, 13, 26]);
    const upload = join(scratch, "UP.WOB");
    writeFileSync(upload, bytes);
    const page = await newPage();
    await openProgram(page, "sinewave");
    const input = await page.$("#upload");
    await input.uploadFile(upload);
    const listed = () => page.evaluate(() => (window.qox.synced.includes("UP.WOB") ? true : undefined));
    await until("UP.WOB to be listed as kept", 10000, listed);
    await page.reload();
    await openProgram(page, "sinewave");
    await until("UP.WOB to be kept over the reload", 10000, listed);
    const back = await page.evaluate(() => window.qox.file("UP.WOB"));
    assert.deepEqual(Buffer.from(back), bytes);
    // Names that could leave the directory or hide are refused.
    const bad = join(scratch, "..hidden");
    writeFileSync(bad, "x");
    await (await page.$("#upload")).uploadFile(bad);
    await until("the refusal", 5000, () => page.evaluate(() =>
      document.getElementById("console").textContent.includes("'..hidden' is not taken") || undefined));
    await page.browserContext().close();
  });
});

// WOBEdit's editor at its first place: the cells, the palette, the menu.
const editor = {
  wx: 20, wy: 20,
  cell(x, y) { return [this.wx + 10 + 10 * x, this.wy + 55 + 10 * y]; },
  colour(c, k) {
    const row = c === 1 ? k : k - 50 * (c - 1) + 1;
    return [this.wx + (c === 1 ? 402 : 397 + 5 * c), this.wy + 52 + 5 * row];
  },
  menuTitle() { return [this.wx + 20, this.wy + 37]; },
  menuItem(i) { return [this.wx + 30, this.wy + 45 + 15 * i + 7]; },
};
const park = [600, 450];

// The steps both runs take: the headless script's text, and the same done
// with the page's mouse and keyboard.
const wobSteps = [
  ["click", ...editor.colour(1, 1)],
  ["drag", ...editor.cell(1, 1), ...editor.cell(5, 1)],
  ["click", ...editor.colour(3, 137)],
  ["click", ...editor.cell(10, 10)],
  ["move", ...park],
  ["snap", "painted"],
  // File, Save, the input box: its field, the name, Enter, Ok.
  ["click", ...editor.menuTitle()], ["move", ...editor.menuItem(3)], ["click", ...editor.menuItem(3)],
  ["click", 300, 250], ["type", "ICON.WOB"], ["key", "Enter"], ["click", 250, 282],
  ["move", ...park],
  ["snap", "saved"],
  // File, Screen shot: WOBEDIT.pcx.
  ["click", ...editor.menuTitle()], ["move", ...editor.menuItem(4)], ["click", ...editor.menuItem(4)],
  ["move", ...park],
  ["snap", "shot"],
];
const wobScript = "move " + park.join(" ") + "\n" + wobSteps.map(([op, ...a]) =>
  op === "snap" ? `wait 10\nsnap ${a[0]}.png` : op === "key" ? `key ${a[0]}` : `${op} ${a.join(" ")}`).join("\n") + "\nkey Esc\n";

async function kept(page, name) {
  return until(name + " to be kept in the browser's storage", 10000,
    () => page.evaluate((n) => (window.qox.synced.includes(n) ? true : undefined), name),
    () => page.evaluate(() => "; kept: " + window.qox.synced.join(", ")));
}
const pageFile = async (page, name) => Buffer.from(await page.evaluate((n) => window.qox.file(n), name));

describe("WOBEdit in the page", () => {
  test("paints, picks a colour and saves an icon as the native build does, and the icon outlives a reload", async () => {
    const dir = runHeadless("WOBEdit", wobScript);
    const page = await newPage();
    await openProgram(page, "WOBEdit");
    await settle(page);
    await moveTo(page, ...park);
    for (const [op, ...a] of wobSteps) {
      if (op === "click") await click(page, a[0], a[1]);
      else if (op === "drag") await drag(page, ...a);
      else if (op === "move") await moveTo(page, a[0], a[1], 5);
      else if (op === "type") await page.keyboard.type(a[0], { delay: 20 });
      else if (op === "key") await page.keyboard.press(a[0]);
      else if (op === "snap") await expectScreen(page, pngRgb(join(dir, a[0] + ".png")), 640, "wobedit-" + a[0]);
    }
    for (const name of ["ICON.WOB", "WOBEDIT.pcx"]) {
      await kept(page, name);
      assert.ok((await pageFile(page, name)).equals(readFileSync(join(dir, name))), name + " is the native build's, byte for byte");
    }
    await page.keyboard.press("Escape");
    assert.equal(await exitCode(page), 0);

    await page.reload();
    await openProgram(page, "WOBEdit");
    await kept(page, "ICON.WOB");
    assert.ok((await pageFile(page, "ICON.WOB")).equals(readFileSync(join(dir, "ICON.WOB"))), "ICON.WOB after the reload");
    const listed = await page.$$eval("#file-list a", (links) => links.map((a) => a.textContent));
    assert.deepEqual(listed.sort(), ["ICON.WOB", "WOBEDIT.pcx"]);
    // Its link downloads it as it is.
    const downloads = mkdtempSync(join(scratch, "downloads-"));
    const cdp = await browser.target().createCDPSession();
    await cdp.send("Browser.setDownloadBehavior",
      { behavior: "allow", downloadPath: downloads, browserContextId: page.browserContext().id });
    const [link] = await page.$$("#file-list a ::-p-text(ICON.WOB)");
    await link.click();
    const downloaded = join(downloads, "ICON.WOB");
    await until("the download of ICON.WOB", 10000, () => (existsSync(downloaded) &&
      readFileSync(downloaded).length === readFileSync(join(dir, "ICON.WOB")).length ? true : undefined));
    assert.ok(readFileSync(downloaded).equals(readFileSync(join(dir, "ICON.WOB"))), "the download is the file");
    await page.browserContext().close();
  });
});

// An icon file as Save writes it: the header line and 32 rows of 32 pixel
// bytes, each with "|" and a line end.
function wobFile(pixel) {
  const rows = [Buffer.from("32x32x256\r\n")];
  for (let y = 1; y <= 32; ++y) {
    const row = Buffer.alloc(35);
    for (let x = 1; x <= 32; ++x) row[x - 1] = pixel(x, y);
    row.write("|\r\n", 32);
    rows.push(row);
  }
  return Buffer.concat(rows);
}

describe("WOBEdit's unsaved icon in the page", () => {
  test("a quick stroke paints every cell it crosses, and a mistyped Open keeps the icon in RESCUE.WOB", async () => {
    const page = await newPage();
    await openProgram(page, "WOBEdit");
    await settle(page);
    await moveTo(page, ...park);
    await click(page, ...editor.colour(1, 4));
    // Across row 20, cells 1 to 30, in one quick move of 60 samples sent
    // at once, which the browser merges into a few moves.
    await moveTo(page, ...editor.cell(1, 20), 4);
    await page.mouse.down();
    const cdp = await page.createCDPSession();
    const [x1, y] = editor.cell(1, 20);
    const points = [];
    for (let i = 1; i <= 60; ++i) points.push(await at(page, x1 + Math.round((290 * i) / 60), y));
    await Promise.all(points.map((q) =>
      cdp.send("Input.dispatchMouseEvent", { type: "mouseMoved", x: q.x, y: q.y, button: "left", buttons: 1 })));
    await moveTo(page, ...editor.cell(30, 20));
    await pause(40);
    await page.mouse.up();
    await click(page, ...editor.menuTitle());
    await moveTo(page, ...editor.menuItem(1), 3);
    await click(page, ...editor.menuItem(1));
    await click(page, 300, 250);
    await page.keyboard.type("NOSUCH.WOB", { delay: 20 });
    await page.keyboard.press("Enter");
    await click(page, 250, 282);
    assert.equal(await exitCode(page), 2);
    await kept(page, "RESCUE.WOB");
    const rescued = await pageFile(page, "RESCUE.WOB");
    const painted = [];
    for (let x = 1; x <= 32; ++x) if (rescued[11 + 19 * 35 + x - 1] === 4) painted.push(x);
    assert.deepEqual(painted, Array.from({ length: 30 }, (_, i) => i + 1), "the cells of row 20 painted");
    assert.ok(rescued.equals(wobFile((x, y) => (y === 20 && x <= 30 ? 4 : 0))), "RESCUE.WOB is the painted icon");
    const consoleText = await page.$eval("#console", (e) => e.textContent);
    assert.match(consoleText, /the unsaved icon is kept in RESCUE\.WOB/);
    assert.match(consoleText, /Runtime error 2 at/);
    await page.browserContext().close();
  });
});

// The bytes the network carried for each file a page load fetched, as
// encoded on the wire (headers included), with its Content-Encoding.
async function transfers(page, load) {
  const cdp = await page.createCDPSession();
  await cdp.send("Network.enable");
  const files = new Map();
  cdp.on("Network.responseReceived", ({ requestId, response }) => {
    if (!response.url.startsWith("http")) return;  // the worker's blob of the program's script
    // A name with its contents' hash as the name it stands for.
    const name = new URL(response.url).pathname.slice(1).replace(/\.[0-9a-f]{10}(\.[a-z]+)$/, "$1") || "index.html";
    files.set(requestId, { name, status: response.status, encoding: response.headers["Content-Encoding"] || response.headers["content-encoding"] || "", bytes: 0,
                          cached: Boolean(response.fromDiskCache || response.fromMemoryCache) });
  });
  cdp.on("Network.loadingFinished", ({ requestId, encodedDataLength }) => {
    if (files.has(requestId)) files.get(requestId).bytes = encodedDataLength;
  });
  await load();
  await pause(200);
  await cdp.detach();
  return [...files.values()];
}
const listing = (files) => files.map((f) => `${f.name} ${f.status} ${f.encoding || "identity"} ${f.bytes}`).join(", ");

describe("the page's transfer", () => {
  test("WOBEdit on a cold cache carries at most 700 KB, compressed; a second program fetches no assets again; a warm reload asks for the page alone", async (t) => {
    const page = await newPage();
    const cold = await transfers(page, () => openProgram(page, "WOBEdit"));
    const total = cold.reduce((sum, f) => sum + f.bytes, 0);
    t.diagnostic(`cold cache: ${total} bytes: ${listing(cold)}`);
    assert.ok(total <= 700 * 1000, `${total} bytes: ${listing(cold)}`);
    for (const name of ["WOBEdit.wasm", "WOBEdit.js", "assets.data"]) {
      const file = cold.find((f) => f.name === name);
      assert.ok(file && file.status === 200 && file.encoding !== "", `${name} compressed: ${listing(cold)}`);
    }
    // The assets are one package, the same for every program: asked again,
    // not sent again.
    const next = await transfers(page, () => openProgram(page, "sinewave"));
    const assets = next.find((f) => f.name === "assets.data");
    assert.ok(!assets || assets.status === 304 || assets.bytes < 1000, `assets.data again: ${listing(next)}`);
    assert.ok(next.some((f) => f.name === "sinewave.wasm" && f.status === 200), listing(next));
    // A warm reload asks for the page alone: every other file is kept
    // under its contents' name.
    const warm = await transfers(page, async () => {
      await page.reload();
      await until("sinewave after the reload", 30000, () => page.evaluate(() => (window.qox.picture && window.qox.state === "running") || undefined));
    });
    assert.deepEqual(warm.filter((f) => !f.cached && f.bytes > 0).map((f) => f.name), ["index.html"], listing(warm));
    await page.browserContext().close();
  });
});

describe("the page's server", () => {
  // One request with these headers: status, headers and the body's bytes.
  const get = (url, headers = {}) => new Promise((resolve, reject) => {
    httpGet(url, { headers }, (res) => {
      const chunks = [];
      res.on("data", (c) => chunks.push(c));
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on("error", reject);
  });
  test("sends the compressed form a browser accepts, never a stale or linked one, and 304 for a file it has", async () => {
    const dir = mkdtempSync(join(scratch, "served-"));
    const plain = Buffer.from("const x = 1;\n".repeat(50));
    writeFileSync(join(dir, "a.js"), plain);
    writeFileSync(join(dir, "a.js.br"), brotliCompressSync(plain));
    writeFileSync(join(dir, "a.js.gz"), gzipSync(plain));
    // b.js changed after its form was made; c.js's form is a link.
    writeFileSync(join(dir, "b.js.gz"), gzipSync(Buffer.from("old")));
    utimesSync(join(dir, "b.js.gz"), new Date(Date.now() - 60000), new Date(Date.now() - 60000));
    writeFileSync(join(dir, "b.js"), "new");
    writeFileSync(join(dir, "c.js"), "c");
    symlinkSync(join(dir, "a.js.gz"), join(dir, "c.js.gz"));
    let child;
    const base = await startServer(dir, (c) => { child = c; });
    try {
      const cases = [
        { file: "a.js", accept: "gzip, deflate, br", encoding: "br", body: plain, vary: true },
        { file: "a.js", accept: "gzip", encoding: "gzip", body: plain, vary: true },
        { file: "a.js", accept: "br;q=0, gzip;q=0", encoding: undefined, body: plain, vary: true },
        { file: "a.js", accept: "", encoding: undefined, body: plain, vary: true },
        { file: "b.js", accept: "gzip", encoding: undefined, body: Buffer.from("new"), vary: false },
        { file: "c.js", accept: "gzip", encoding: undefined, body: Buffer.from("c"), vary: false },
      ];
      for (const c of cases) {
        const r = await get(base + c.file, { "Accept-Encoding": c.accept });
        const what = `${c.file} with Accept-Encoding "${c.accept}"`;
        assert.equal(r.status, 200, what);
        assert.equal(r.headers["content-encoding"], c.encoding, what);
        assert.equal(r.headers.vary === "Accept-Encoding", c.vary, what);
        const body = c.encoding === "br" ? brotliDecompressSync(r.body) : c.encoding === "gzip" ? gunzipSync(r.body) : r.body;
        assert.ok(body.equals(c.body), what);
        const again = await get(base + c.file, { "Accept-Encoding": c.accept, "If-None-Match": r.headers.etag });
        assert.equal(again.status, 304, what + ", asked again");
        assert.equal(again.body.length, 0, what + ", asked again");
      }
    } finally {
      child.removeAllListeners("exit");
      child.kill();
    }
  });
});

describe("the end of a program", () => {
  test("a run-time error shows its exit code, and its line in the console", async () => {
    // A font file cut to nothing, put where the program reads its font.
    const empty = join(scratch, "BITMAPS.FNT");
    writeFileSync(empty, "");
    const page = await newPage();
    await openProgram(page, "sinewave");
    await (await page.$("#upload")).uploadFile(empty);
    await kept(page, "BITMAPS.FNT");
    await page.reload();
    const code = await until("the program to end", 30000,
      () => page.evaluate(() => (window.qox.state === "exited" ? window.qox.exitCode : undefined)),
      () => page.evaluate(() => `; state ${window.qox.state}`));
    assert.equal(code, 100);
    const status = await page.$eval("#status", (e) => e.textContent);
    assert.match(status, /sinewave ended with exit code 100/);
    const lines = await page.$$eval("#console .error", (els) => els.map((e) => e.textContent));
    assert.ok(lines.some((l) => /^Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\.$/.test(l)), lines.join(" | "));
    await page.browserContext().close();
  });

  test("WOBEdit ended by \"Exit\" and by its close box: code 0 each, nothing rescued", async () => {
    const page = await newPage();
    await openProgram(page, "WOBEdit");
    await settle(page);
    await click(page, ...editor.menuTitle());
    await moveTo(page, ...editor.menuItem(6));
    await click(page, ...editor.menuItem(6));
    assert.equal(await exitCode(page), 0);
    await page.click("#restart");
    await waitState(page, "the second run", (s) => s.state === "running" && s.runs === 2, 30000);
    await settle(page);
    await click(page, editor.wx + 500 - 20 + 8, editor.wy + 5 + 8);
    assert.equal(await exitCode(page), 0);
    assert.ok(!(await page.evaluate(() => window.qox.synced)).includes("RESCUE.WOB"));
    await page.browserContext().close();
  });

  test("Stop ends WOBEdit within 0.2 s through its exit chain: code 130, the changed icon kept in RESCUE.WOB and named", async () => {
    const page = await newPage();
    await openProgram(page, "WOBEdit");
    await settle(page);
    await click(page, ...editor.colour(1, 4));
    await click(page, ...editor.cell(3, 3));
    await settle(page);
    await page.click("#stop");
    assert.equal(await exitCode(page), 130);
    const took = await page.evaluate(() => window.qox.stopTook);
    assert.ok(took < 200, `the program ended ${took} ms after Stop`);
    await kept(page, "RESCUE.WOB");
    const rescued = await pageFile(page, "RESCUE.WOB");
    assert.ok(rescued.equals(wobFile((x, y) => (x === 3 && y === 3 ? 4 : 0))), "RESCUE.WOB is the painted icon");
    assert.match(await page.$eval("#ended", (e) => e.textContent), /exit code 130[\s\S]*RESCUE\.WOB/);
    await page.browserContext().close();
  });

  test("Ctrl+C in the installer's terminal ends it with code 130, as on the desktop", async () => {
    const page = await newPage();
    await page.goto(baseUrl + "?program=setup&pause-unit=50");
    await until("setup", 30000, () => page.evaluate(() => (window.qox.state === "running") || undefined));
    await page.click("#terminal");
    await page.keyboard.down("Control");
    await page.keyboard.press("KeyC");
    await page.keyboard.up("Control");
    assert.equal(await exitCode(page), 130);
    assert.ok(await page.evaluate(() => window.qox.stopTook) < 200);
    await page.browserContext().close();
  });
});

describe("keyboard in the page", () => {
  test("a held key sounds its tone through Web Audio, and a typed frequency shows as in the native run", async () => {
    const park = [600, 400];
    const key10 = [2 + 5 + 20 * 9 + 9, 177];  // 660 Hz
    const dir = runHeadless("keyboard", ["click 180 74", "type 440", "key Enter", "sleep 400",
      `move ${park.join(" ")}`, "wait 10", "snap typed.png", "key Esc", ""].join("\n"));
    const page = await newPage();
    await openProgram(page, "keyboard");
    await settle(page);
    await moveTo(page, ...key10, 4);
    await page.mouse.down();
    await until("the 660 Hz tone", 5000, () => page.evaluate(() => (window.qox.tone === 660 ? true : undefined)),
      () => page.evaluate(() => `; tone ${window.qox.tone}`));
    assert.notEqual(await page.evaluate(() => window.qox.audio()), "none", "the press started Web Audio");
    await page.mouse.up();
    await until("silence", 5000, () => page.evaluate(() => (window.qox.tone === 0 ? true : undefined)));
    await click(page, 180, 74);
    await page.keyboard.type("440", { delay: 20 });
    await page.keyboard.press("Enter");
    await moveTo(page, ...park, 5);
    await expectScreen(page, pngRgb(join(dir, "typed.png")), 640, "keyboard-typed");
    // Enter sets the label only; after On a typed frequency sounds at once,
    // as the how-to says.
    assert.match(await page.$eval("#howto", (e) => e.textContent.replace(/\s+/g, " ")),
      /press Enter: the label shows it, and after On it sounds at once/);
    assert.equal(await page.evaluate(() => window.qox.tone), 0, "Enter alone sounds nothing");
    const tone = (hz) => until(`the ${hz} Hz tone`, 5000, () => page.evaluate((hz) => (window.qox.tone === hz ? true : undefined), hz),
      () => page.evaluate(() => `; tone ${window.qox.tone}`));
    await click(page, 62, 44);
    await tone(440);
    await click(page, 180, 74);
    for (let i = 0; i < 3; ++i) await page.keyboard.press("Backspace");
    await page.keyboard.type("550", { delay: 20 });
    await page.keyboard.press("Enter");
    await tone(550);
    await page.keyboard.press("Escape");
    assert.equal(await exitCode(page), 0);
    await page.browserContext().close();
  });
});

// The page around the program: what it says, how it scales, its controls.
const pageState = (page) => page.evaluate(() => {
  const canvas = document.getElementById("screen"), r = canvas.getBoundingClientRect();
  const ended = document.getElementById("ended");
  return {
    state: window.qox.state, runs: window.qox.runs, scale: window.qox.scale, ratio: window.devicePixelRatio,
    canvas: [canvas.width, canvas.height], shown: [r.width, r.height], bottom: r.bottom, viewport: innerHeight,
    ended: ended.hidden ? null : ended.textContent.replace(/\s+/g, " ").trim(),
    full: document.fullscreenElement ? document.fullscreenElement.id : null,
  };
});
async function waitState(page, what, check, ms = 15000) {
  let last;
  return until(what, ms, async () => { last = await pageState(page); return check(last) ? last : undefined; },
    () => "; " + JSON.stringify(last));
}
// The canvas is whole device pixels per mode pixel, at scale.
function assertWholeScale(s, scale) {
  assert.equal(s.scale, scale);
  assert.deepEqual(s.canvas, [640 * scale, 480 * scale]);
  assert.deepEqual(s.shown.map((v) => Math.round(v * s.ratio)), s.canvas, "CSS size times devicePixelRatio");
}
// The page at 1920 x 1080, the README's picture (docs/pictures/web-page.png).
const pictureOut = join(outputDir, "page.png");

describe("the page", () => {
  for (const { width, height, scale, fits, program, howto } of [
    { width: 1920, height: 1080, scale: 2, fits: true, program: "WOBEdit", howto: /click the name field before typing/ },
    { width: 800, height: 600, scale: 1, fits: false, program: "sinewave", howto: /title bar/ },
  ]) {
    test(`at ${width} x ${height}: the heading, ${program}'s how-to, ${scale}x, full screen, Esc and a start again`, async () => {
      const page = await newPage({ width, height });
      await openProgram(page, program);
      assert.equal(await page.$eval("h1", (e) => e.textContent), "QOX");
      assert.match(await page.$eval("#about", (e) => e.textContent), /QOX is a C\+\+ library/);
      assert.equal(await page.$eval("#howto-title", (e) => e.textContent), "How to use " + program);
      assert.match(await page.$eval("#howto", (e) => e.textContent.replace(/\s+/g, " ")), howto);
      let s = await pageState(page);
      assertWholeScale(s, scale);
      if (fits) assert.ok(s.bottom <= s.viewport, `the picture fits the window: ${s.bottom} > ${s.viewport}`);
      // The program's cursor where the hand is, in each run and mode.
      const hand = async () => { await moveTo(page, 590, 400); await moveTo(page, 600, 400, 3); };
      await hand();
      await settle(page);
      const first = await modePixels(page);
      if (width === 1920) {
        mkdirSync(dirname(pictureOut), { recursive: true });
        await page.screenshot({ path: pictureOut });
      }

      // The keyboard goes where the ring says.
      await click(page, 600, 400);
      assert.equal(await page.evaluate(() => document.activeElement.id), "screen");
      assert.equal(await page.$eval("#picture", (e) => getComputedStyle(e).outlineStyle), "solid");

      // Full screen: the screen at its own whole scale, and back.
      await page.click("#fullscreen");
      s = await waitState(page, "full screen", (s) => s.full === "picture-row");
      const full = await page.$eval("#picture-row", (e) => [e.clientWidth * devicePixelRatio, e.clientHeight * devicePixelRatio]);
      assertWholeScale(s, Math.max(1, Math.min(Math.floor(full[0] / 640), Math.floor(full[1] / 480))));
      await hand();
      await expectScreen(page, first, 640, `page-${width}-full`);
      if (program === "sinewave") {
        // Esc in full screen is the program's: it ends there, and starts
        // again from the page's word over the picture.
        await page.keyboard.press("Escape");
        s = await waitState(page, "the end in full screen", (s) => s.state === "exited" && s.ended);
        assert.equal(s.full, "picture-row");
        await page.click("#restart");
        await waitState(page, "the run after full screen", (s) => s.state === "running" && s.runs === 2 && !s.ended, 30000);
        await settle(page);
        await hand();
        await expectScreen(page, first, 640, `page-${width}-full-again`);
      }
      await page.click("#leave-fullscreen");
      s = await waitState(page, "full screen left", (s) => s.full === null && s.scale === scale);
      assertWholeScale(s, scale);

      // Esc ends it; the page says so over the picture; the control starts it again.
      await click(page, 600, 400);
      await page.keyboard.press("Escape");
      s = await waitState(page, "the end shown", (s) => s.state === "exited" && s.ended);
      assert.match(s.ended, new RegExp(program + " ended with exit code 0"));
      await page.click("#start");
      const runs = program === "sinewave" ? 3 : 2;
      s = await waitState(page, "the next run", (s) => s.state === "running" && s.runs === runs && !s.ended, 30000);
      await settle(page);
      await hand();
      await expectScreen(page, first, 640, `page-${width}-again`);
      await page.browserContext().close();
    });
  }

  test("the scale follows the window, and never goes below 1x", async () => {
    const page = await newPage({ width: 1920, height: 1080 });
    await openProgram(page, "WOBEdit");
    assertWholeScale(await pageState(page), 2);
    // Device pixels count: 1400 x 1000 at a ratio of 2 has room for 3x.
    // (An emulated ratio comes with no event of its own, so each step
    // resizes too.)
    for (const [width, height, scale, ratio] of [[800, 600, 1], [500, 400, 1], [2700, 1600, 3], [1400, 1000, 1],
                                                 [900, 800, 2, 2], [1400, 1000, 3, 2], [1300, 900, 1, 1]]) {
      await page.setViewport({ width, height, deviceScaleFactor: ratio || 1 });
      assertWholeScale(await waitState(page, `${scale}x at ${width} x ${height}`, (s) => s.scale === scale), scale);
    }
    // The program draws at the new size: the same screen at 1x.
    await page.setViewport({ width: 2700, height: 1600 });
    await waitState(page, "3x", (s) => s.scale === 3);
    await settle(page);
    const big = await modePixels(page);
    await page.setViewport({ width: 800, height: 600 });
    await waitState(page, "1x", (s) => s.scale === 1);
    await expectScreen(page, big, 640, "page-rescaled");
    // Where 1x does not fit, the page scrolls to the rest of it.
    await page.setViewport({ width: 500, height: 400 });
    await waitState(page, "1x", (s) => s.scale === 1);
    const scroll = await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.scrollHeight]);
    assert.ok(scroll[0] >= 640 && scroll[1] >= 480, "scrollable to all of the picture: " + scroll);
    await page.browserContext().close();
  });

  test("a run-time error stays shown with its line and code, and the program starts again once the cause is gone", async () => {
    const empty = join(scratch, "BITMAPS.FNT");
    writeFileSync(empty, "");
    const page = await newPage({ width: 1920, height: 1080 });
    await openProgram(page, "sinewave");
    await (await page.$("#upload")).uploadFile(empty);
    await kept(page, "BITMAPS.FNT");
    await page.reload();
    let s = await waitState(page, "the error shown", (s) => s.state === "exited" && s.ended, 30000);
    assert.match(s.ended, /sinewave stopped with exit code 100/);
    assert.match(s.ended, /Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\./);
    // Again, the same.
    await page.click("#restart");
    s = await waitState(page, "the second failure", (s) => s.runs === 2 && s.state === "exited" && s.ended, 30000);
    assert.match(s.ended, /exit code 100/);
    // The font put back, the next start runs.
    const font = join(scratch, "font", "BITMAPS.FNT");
    mkdirSync(dirname(font), { recursive: true });
    cpSync(join(nativeBuild, "assets", "BITMAPS.FNT"), font);
    await (await page.$("#upload")).uploadFile(font);
    await until("the font to be kept", 10000, () => page.evaluate(() => (window.qox.synced.includes("BITMAPS.FNT") ? undefined : true)));
    await page.click("#restart");
    s = await waitState(page, "the third run", (s) => s.runs === 3 && s.state === "running" && !s.ended, 30000);
    assertWholeScale(s, 2);
    await page.browserContext().close();
  });

  test("WOBEdit ended by a mistyped Open name: the error over the picture, and a file it kept on its way out listed", async () => {
    const page = await newPage();
    await openProgram(page, "WOBEdit");
    await settle(page);
    await click(page, ...editor.colour(3, 137));
    await click(page, ...editor.cell(4, 4));
    // File, Open, a name that is not there.
    await click(page, ...editor.menuTitle());
    await moveTo(page, ...editor.menuItem(1));
    await click(page, ...editor.menuItem(1));
    await click(page, 300, 250);
    await page.keyboard.type("NOSUCH.WOB", { delay: 20 });
    await page.keyboard.press("Enter");
    await click(page, 250, 282);
    const s = await waitState(page, "the error shown", (s) => s.state === "exited" && s.ended);
    assert.match(s.ended, /WOBEdit stopped with exit code 2/);
    assert.match(s.ended, /Runtime error 2 at [0-9A-F]{4}:[0-9A-F]{4}\./);
    // Where the editor says it kept the unsaved icon, the page lists that file.
    const kept = /kept in (\S+)/.exec(s.ended);
    if (kept) {
      await until(kept[1] + " listed", 10000, () => page.$$eval("#file-list a", (links, name) =>
        links.some((a) => a.textContent === name) || undefined, kept[1]));
    }
    await page.browserContext().close();
  });

  test("another program is chosen after one ended and while one runs: no reload, no question; what it wrote on its way out is listed", async () => {
    const page = await newPage();
    await openProgram(page, "WOBEdit");
    await settle(page);
    // File, Screen shot, then Esc at once: the shot is listed after the end.
    await click(page, ...editor.menuTitle());
    await moveTo(page, ...editor.menuItem(4));
    await click(page, ...editor.menuItem(4));
    await page.keyboard.press("Escape");
    assert.equal(await exitCode(page), 0);
    await until("WOBEDIT.pcx listed", 10000, () => page.$$eval("#file-list a", (links) =>
      links.some((a) => a.textContent === "WOBEDIT.pcx") || undefined));
    // After the end: in place, without a reload.
    await page.evaluate(() => { window.sameDocument = true; });
    await page.select("#program", "keyboard");
    await waitState(page, "keyboard", (s) => s.state === "running" && s.runs === 2, 30000);
    assert.equal(await page.evaluate(() => window.qox.program + " " + window.sameDocument), "keyboard true");
    assert.match(await page.$eval("#howto-title", (e) => e.textContent), /keyboard/);
    assert.ok(page.url().endsWith("?program=keyboard"), page.url());
    // While it runs: it is stopped, and the other starts in the same page.
    const asked = [];
    page.on("dialog", (d) => { asked.push(d.message()); return d.dismiss(); });
    await page.select("#program", "sinewave");
    await until("sinewave", 30000, () => page.evaluate(() =>
      (window.qox.program === "sinewave" && window.qox.state === "running" && window.sameDocument) || undefined));
    assert.deepEqual(asked, [], "no browser dialog");
    assert.equal(await page.evaluate(() => window.qox.runs), 3);
    assert.ok(page.url().endsWith("?program=sinewave"), page.url());
    assert.ok((await page.$$eval("#file-list a", (links) => links.map((a) => a.textContent))).includes("WOBEDIT.pcx"));
    await page.browserContext().close();
  });

  test("the documentation link opens the guides", async () => {
    const page = await newPage({ width: 800, height: 600 });
    await openProgram(page, "sinewave");
    await Promise.all([page.waitForNavigation(), page.click("#docs-link")]);
    await page.waitForSelector("article h1");
    const browserGuide = await page.$("article a[href='docs.html?doc=browser']");
    assert.ok(browserGuide, "the index links the browser guide");
    await Promise.all([page.waitForNavigation(), browserGuide.click()]);
    await page.waitForSelector("article h1");
    assert.equal(await page.$eval("article h1", (e) => e.textContent), "In the browser");
    // A guide's comments (the docs test's runnable markers) are not shown.
    await page.goto(baseUrl + "docs.html?doc=scripts");
    await page.waitForSelector("article h1");
    assert.doesNotMatch(await page.$eval("article", (e) => e.textContent), /<!--|runnable/);
    await page.browserContext().close();
  });
});

// Where the keyboard is: "picture" for the canvas or the terminal, else
// the focused control's id.
const focusedOn = (page) => page.evaluate(() => {
  const active = document.activeElement;
  return document.getElementById("picture").contains(active) ? "picture" : active.id || active.tagName;
});
const ringed = (page) => page.$eval("#picture", (e) => getComputedStyle(e).outlineStyle === "solid");
async function pressWithShift(page, key) {
  await page.keyboard.down("Shift");
  await page.keyboard.press(key);
  await page.keyboard.up("Shift");
}

describe("the page's keys", () => {
  for (const program of ["WOBEdit", "setup"]) {
    test(`${program}: F9 gives the keys back to the page, Tab and Shift+Tab then reach its controls, and the program gets neither`, async () => {
      const page = await newPage();
      await page.goto(baseUrl + "?program=" + program + "&pause-unit=50");
      await until(program, 30000, () => page.evaluate(() => (window.qox.state === "running") || undefined));
      const terminalRows = () => page.$$eval("#terminal .xterm-rows > div", (rows) => rows.map((r) => r.textContent.trimEnd()));
      const prompt = "Enter Turbo Pascal Directory (ie C:\\tp): ";
      const shows = (text) => until(`the terminal to show "${text}"`, 20000, async () =>
        ((await terminalRows()).some((line) => line.includes(text.trimEnd())) ? true : undefined),
        async () => "; it shows:\n" + (await terminalRows()).join("\n"));
      if (program === "setup") {
        await shows(prompt);
        await page.click("#terminal");
      } else {
        await settle(page);
        await click(page, 600, 400);
      }
      assert.equal(await focusedOn(page), "picture");
      assert.ok(await ringed(page), "ringed while it has the keys");
      assert.match(await page.$eval("#keys-back", (e) => e.textContent.replace(/\s+/g, " ")),
        /F9 gives the keys back to the page: press it, then Tab or Shift\+Tab to reach the page's controls/);

      // F9, then Tab: on to the controls after the picture.
      await page.keyboard.press("F9");
      assert.equal(await focusedOn(page), "picture");
      assert.ok(!(await ringed(page)), "no ring once the keys are the page's");
      await page.keyboard.press("Tab");
      assert.equal(await focusedOn(page), "docs-link");
      // Shift+Tab comes back into the picture, which has the keys again.
      await pressWithShift(page, "Tab");
      assert.equal(await focusedOn(page), "picture");
      assert.ok(await ringed(page), "ringed again");
      // F9, then Shift+Tab: the controls before it.
      await page.keyboard.press("F9");
      await pressWithShift(page, "Tab");
      assert.equal(await focusedOn(page), "fullscreen");
      // Stop between them while the program runs ("Start again" waits).
      await pressWithShift(page, "Tab");
      assert.equal(await focusedOn(page), "stop");
      await pressWithShift(page, "Tab");
      assert.equal(await focusedOn(page), "program");
      for (let i = 0; i < 3; ++i) await page.keyboard.press("Tab");
      assert.equal(await focusedOn(page), "picture");

      // Neither F9 nor those Tabs reached the program: the installer takes
      // its first answer as typed. Without F9 Tab is the program's.
      if (program === "setup") {
        await page.keyboard.type("C:\\TP\r", { delay: 15 });
        await shows("Enter Directory to install QOX: ");
      }
      await page.keyboard.press("Tab");
      assert.equal(await focusedOn(page), "picture", "Tab stays in the picture while it has the keys");
      await page.browserContext().close();
    });
  }
});

// axe-core's findings on the page as it is: one line each.
const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
async function accessibilityViolations(page) {
  await page.evaluate(axeSource);
  return page.evaluate(async () => (await window.axe.run(document, { iframes: false })).violations.map((v) =>
    `${v.id} (${v.impact}) at ${v.nodes.map((n) => n.target.join(" ")).join(", ")}: ${v.help}`));
}

describe("the page's accessibility", () => {
  for (const [program, device] of [["WOBEdit"], ["keyboard"], ["sinewave"], ["setup"],
                                   ["WOBEdit", "a phone held sideways"], ["setup", "a phone held upright"]]) {
    const ends = program !== "setup";  // the installer ends only once its dialogue is through
    test(`axe-core finds no violation on ${program}'s page${device ? " on " + device : ""}, running${ends ? " and ended" : ""}`, async () => {
      const page = await newPage(device ? devices[device] : undefined);
      await page.goto(baseUrl + "?program=" + program + "&pause-unit=50");
      await until(program, 30000, () => page.evaluate(() => (window.qox.state === "running") || undefined));
      await pause(500);
      assert.deepEqual(await accessibilityViolations(page), [], "while it runs");
      if (ends) {
        await page.evaluate(() => document.getElementById("screen").focus());
        await page.keyboard.press("Escape");
        assert.equal(await exitCode(page), 0);
        assert.deepEqual(await accessibilityViolations(page), [], "after its end");
      }
      await page.browserContext().close();
    });
  }
});

describe("the installer in the page", () => {
  test("chosen in the page, it runs a whole install in its terminal with typed answers, and the files are listed", async () => {
    const page = await newPage({ width: 1920, height: 1080 });
    // Short pauses, as the native installer tests take them.
    await page.goto(baseUrl + "?program=sinewave&pause-unit=50");
    await until("sinewave", 30000, () => page.evaluate(() => (window.qox.state === "running" && window.qox.picture) || undefined));
    await click(page, 600, 400);
    await page.keyboard.press("Escape");
    assert.equal(await exitCode(page), 0);
    await page.select("#program", "setup");

    // The terminal's text as the page shows it, a line a row.
    const screen = () => page.$$eval("#terminal .xterm-rows > div", (rows) => rows.map((r) => r.textContent.trimEnd()));
    let last = [];
    const seen = new Set();  // every line shown, for those the screen's clearing took
    const shows = (text) => until(`the terminal to show "${text}"`, 20000, async () => {
      last = await screen();
      for (const line of last) seen.add(line);
      return last.some((line) => line.includes(text.trimEnd())) ? true : undefined;
    }, () => "; it shows:\n" + last.join("\n"));
    await shows("Enter Turbo Pascal Directory (ie C:\\tp): ");
    assert.equal(last.length, 25, "25 rows");
    assert.deepEqual(await page.evaluate(() => [getComputedStyle(document.getElementById("screen")).display,
      getComputedStyle(document.querySelector("#terminal .xterm-helpers")).position]), ["none", "absolute"],
      "the terminal in place of the canvas, with its style sheet");
    assert.equal(await page.evaluate(() => window.qox.program + " " + window.qox.state), "setup running");
    await page.click("#terminal");
    assert.equal(await page.$eval("#picture", (e) => getComputedStyle(e).outlineStyle), "solid", "ringed while it has the keys");
    for (const [answer, next] of [
      ["C:\\TP\r", "Enter Directory to install QOX: "],
      ["C:\\QOX\r", "Ok to Create (Y/N): "],
      ["y", "Please Enter Source Directory: "],
      ["A:\r", "Press Any key to Begin Copying"],
      [" ", "Ok To Compile?"],
      ["Y", "ENJOY USING QOX!"],
    ]) {
      await page.keyboard.type(answer, { delay: 15 });
      await shows(next);
    }
    for (const line of ["Found as C:\\TP\\BIN\\TPC.EXE", "Ok, ill make it then...Done!", "Ok It Looks Authentic!",
                        "Copying QOX...DONE!!!", "Copying QOX Demos & Examples...DONE!!!"]) {
      assert.ok([...seen].some((l) => l.includes(line)), `"${line}" was shown`);
    }
    await page.keyboard.press("Enter");
    assert.equal(await exitCode(page), 0);

    // What it installed: the sources copied, each compiled by the stand-in compiler.
    const listed = await until("the installed files listed", 10000, async () => {
      const names = await page.$$eval("#file-list a", (links) => links.map((a) => a.textContent));
      return names.includes("setup/c/QOX/WOBEdit.EXE") ? names : undefined;
    });
    for (const name of ["setup/c/QOX/WOBEdit.pas", "setup/c/QOX/README.TXT", "setup/c/QOX/vesa256.TPU", "setup/c/QOX/calc.EXE",
                        "setup/c/QOX/QOX/qox.pas", "setup/c/QOX/QOX/qox.TPU"]) {
      assert.ok(listed.includes(name), name + " in " + listed.join(", "));
    }
    assert.ok(!listed.some((n) => n.startsWith("setup/a/") || n === "setup/c/COMMAND.COM"), "the drives as laid out are not listed");
    assert.match((await pageFile(page, "setup/c/QOX/WOBEdit.EXE")).toString(), /^Made by the stand-in compiler from/);
    await page.browserContext().close();
  });
});

// Touch screens as Chromium's device emulation makes them.
const devices = {
  "a phone held sideways": { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true },
  "a phone held upright": { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  "a tablet held upright": { width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
  "a tablet held sideways": { width: 1180, height: 820, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true },
};
// A finger on the page: touches at page points, as the device sends them.
async function finger(page) {
  const cdp = await page.createCDPSession();
  const send = (type, points) => cdp.send("Input.dispatchTouchEvent",
    { type, touchPoints: points.map((q) => ({ x: q.x, y: q.y, id: 1, radiusX: 4, radiusY: 4, force: 1 })) });
  const f = {
    start: (q) => send("touchStart", [q]),
    move: (q) => send("touchMove", [q]),
    end: () => send("touchEnd", []),
    // A quick tap, its start and end sent at once.
    tap: async (q) => { await Promise.all([f.start(q), f.end()]); await pause(60); },
    tapAt: async (x, y) => f.tap(await at(page, x, y)),
    tapElement: async (selector) => {
      const q = await page.$eval(selector, (e) => { const r = e.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; });
      await f.tap(q);
    },
  };
  return f;
}
// The page as it is, for a failed wait: build-web/test-output/NAME.png.
async function shot(page, name) {
  mkdirSync(outputDir, { recursive: true });
  await page.screenshot({ path: join(outputDir, name + ".png") });
}
// The mode pixel at (x, y) as RGB.
async function pixelAt(page, x, y) {
  const all = await modePixels(page);
  const i = (y * 640 + x) * 3;
  return [...all.subarray(i, i + 3)];
}

// WOBEdit's File, Save by touch: the device's keyboard comes up for the
// name field (in the full-screen box, in full screen), and what it sends is
// text put into the field, no key codes, a slip taken back with Backspace;
// Enter from the key row, then Ok. Resolves once NAME.WOB is kept.
async function saveByTouch(page, f, name) {
  await f.tapAt(...editor.menuTitle());
  await f.tapAt(...editor.menuItem(3));
  await f.tapAt(300, 250);
  await until("the hidden field to take the keys", 10000, () => page.evaluate(() => {
    const active = document.activeElement, full = document.fullscreenElement;
    return (window.qox.textWanted && active.id === "text-input" && (!full || full.contains(active))) || undefined;
  }), async () => { await shot(page, "touch-save-" + name);
                    return "; " + await page.evaluate(() => `text wanted ${window.qox.textWanted}, focus on ${document.activeElement.id}`); });
  for (const ch of name + "X") await page.keyboard.sendCharacter(ch);
  await page.keyboard.press("Backspace");
  for (const ch of ".WOB") await page.keyboard.sendCharacter(ch);
  await f.tapElement("#touch-keys [data-key=Enter]");
  await until("the edit to end", 10000, () => page.evaluate(() => (window.qox.textWanted === false) || undefined));
  await f.tapAt(250, 282);
  await kept(page, name + ".WOB");
}

describe("the page on a touch screen", () => {
  for (const [device, scale, turn] of [["a phone held sideways", 2, false], ["a phone held upright", 1, true],
                                       ["a tablet held upright", 2, false], ["a tablet held sideways", 3, false]]) {
    test(`on ${device}: laid out at the device's width, the picture at ${scale}x in device pixels, nothing cut off`, async () => {
      const viewport = devices[device];
      const page = await newPage(viewport);
      await openProgram(page, "WOBEdit");
      const layout = await page.evaluate(() => {
        const view = document.documentElement;
        const right = (id) => document.getElementById(id).getBoundingClientRect().right;
        const turn = document.getElementById("turn");
        return { width: view.clientWidth, scrollWidth: view.scrollWidth,
                 turn: !turn.hidden && turn.getBoundingClientRect().top >= -1 && turn.getBoundingClientRect().bottom <= innerHeight + 1,
                 keys: !document.getElementById("touch-keys").hidden,
                 rights: ["picture", "touch-keys", "controls", "about", "howto", "console"].map(right),
                 clipped: [...document.querySelectorAll("button")].filter((b) => b.offsetParent && b.scrollWidth > b.clientWidth)
                   .map((b) => b.textContent) };
      });
      assert.equal(layout.width, viewport.width, "the layout width is the device's");
      assert.ok(layout.scrollWidth <= viewport.width, `nothing wider than the device: ${layout.scrollWidth}`);
      for (const r of layout.rights) assert.ok(r <= viewport.width + 0.5, `within the width: ${layout.rights}`);
      assert.deepEqual(layout.clipped, [], "buttons whose text is cut off");
      assert.ok(layout.keys, "the key row is shown");
      assert.equal(layout.turn, turn, "the word to turn the device, in view");
      const s = await pageState(page);
      assertWholeScale(s, scale);
      const box = await page.$eval("#picture-row", (e) => { const r = e.getBoundingClientRect(); return [r.top, r.bottom]; });
      if (scale > 1) assert.ok(box[0] >= 0 && box[1] <= viewport.height + 0.5, `the picture and its keys in view: ${box}`);
      await page.browserContext().close();
    });
  }

  test("on a phone held sideways WOBEdit is used by touch alone: taps pick and paint, a held touch paints, a drag paints every cell, a name typed on the device's keyboard saves, Esc from the key row ends it", async () => {
    const page = await newPage(devices["a phone held sideways"]);
    await openProgram(page, "WOBEdit");
    await settle(page);
    const f = await finger(page);
    // Quick taps: each a colour picked, then a cell of row 1 painted with it.
    const taps = [[4, 1], [137, 2], [9, 3], [40, 4], [4, 5], [137, 6]];
    for (const [colour, x] of taps) {
      await f.tapAt(...editor.colour(colour <= 50 ? 1 : 3, colour));
      await f.tapAt(...editor.cell(x, 1));
    }
    // A held touch paints its cell while it is held.
    await f.tapAt(...editor.colour(1, 9));
    const swatch = await pixelAt(page, ...editor.colour(1, 9));
    const [hx, hy] = editor.cell(5, 5);
    await f.start(await at(page, hx, hy));
    await until("the held cell to be painted", 10000, async () =>
      (JSON.stringify(await pixelAt(page, hx, hy)) === JSON.stringify(swatch) ? true : undefined),
      async () => { await shot(page, "touch-held");
                    return `; the cell is ${await pixelAt(page, hx, hy)}, the colour ${swatch}`; });
    await pause(200);
    await f.end();
    await pause(60);
    // A quick drag across cells 1 to 10 of row 10: two places in each cell
    // (a finger's samples, as the mouse's stroke has them), all sent at
    // once, which the browser merges.
    await f.tapAt(...editor.colour(1, 4));
    const [x1, y10] = editor.cell(1, 10);
    await f.start(await at(page, x1, y10));
    const places = [];
    for (let i = 1; i <= 18; ++i) places.push(await at(page, x1 + 5 * i, y10));
    await Promise.all(places.map((q) => f.move(q)));
    await pause(60);
    await f.end();
    await pause(60);
    await saveByTouch(page, f, "TOUCH");
    const icon = await pageFile(page, "TOUCH.WOB");
    const expected = wobFile((x, y) => (y === 1 && x <= taps.length ? taps[x - 1][0] : x === 5 && y === 5 ? 9 : y === 10 && x <= 10 ? 4 : 0));
    const row = (y) => [...icon.subarray(11 + (y - 1) * 35, 11 + (y - 1) * 35 + 32)].join(",");
    assert.ok(icon.equals(expected), `TOUCH.WOB: row 1 ${row(1)}; row 5 ${row(5)}; row 10 ${row(10)}`);
    // Esc from the key row ends it.
    await f.tapElement("#touch-keys [data-key=Escape]");
    assert.equal(await exitCode(page), 0);
    await page.browserContext().close();
  });

  test("on a phone the installer's terminal takes its answers from the device's keyboard and the key row", async () => {
    const page = await newPage(devices["a phone held sideways"]);
    await page.goto(baseUrl + "?program=setup&pause-unit=50");
    await until("setup", 30000, () => page.evaluate(() => (window.qox.state === "running") || undefined));
    const screen = () => page.$$eval("#terminal .xterm-rows > div", (rows) => rows.map((r) => r.textContent.trimEnd()));
    let last = [];
    const shows = (text) => until(`the terminal to show "${text}"`, 20000, async () => {
      last = await screen();
      return last.some((line) => line.includes(text)) ? true : undefined;
    }, () => "; it shows:\n" + last.join("\n"));
    await shows("Enter Turbo Pascal Directory (ie C:\\tp):");
    const { right, bottom } = await page.$eval("#picture-row", (e) => { const r = e.getBoundingClientRect(); return { right: r.right, bottom: r.bottom }; });
    assert.ok(right <= 844 && bottom <= 390, `the terminal and its keys fit the screen: ${right} x ${bottom}`);
    const f = await finger(page);
    await f.tapElement("#show-keyboard");
    assert.equal(await page.evaluate(() => document.activeElement.id), "text-input", "the Keyboard control brings it up");
    for (const ch of "C:\\TQ") await page.keyboard.sendCharacter(ch);
    await page.keyboard.press("Backspace");
    await page.keyboard.sendCharacter("P");
    await f.tapElement("#touch-keys [data-key=Enter]");
    await shows("Enter Directory to install QOX:");
    assert.ok(last.some((line) => line.includes("C:\\TP")), "the answer as typed: " + last.join("\n"));
    await page.browserContext().close();
  });

  test("in full screen on a phone the key row shows, WOBEdit's Save box brings up the device's keyboard for a name, and Esc from the row ends it", async () => {
    const page = await newPage(devices["a phone held sideways"]);
    await openProgram(page, "WOBEdit");
    await settle(page);
    const f = await finger(page);
    // The control is a scroll above the picture.
    await page.$eval("#fullscreen", (e) => e.scrollIntoView());
    await f.tapElement("#fullscreen");
    const s = await waitState(page, "full screen", (s) => s.full === "picture-row");
    assertWholeScale(s, 2);
    // Every key on the screen, each the topmost thing where it is.
    const keys = await page.$$eval("#touch-keys button", (buttons) => buttons.map((b) => {
      const r = b.getBoundingClientRect(), x = r.left + r.width / 2, y = r.top + r.height / 2;
      return `${b.textContent}:${r.width > 0 && r.left >= 0 && r.right <= innerWidth && r.bottom <= innerHeight &&
                                 document.elementFromPoint(x, y) === b}`;
    }));
    assert.equal(keys.length, 8);
    assert.ok(keys.every((k) => k.endsWith(":true")), "the keys shown in full screen: " + keys.join(" "));
    const picture = await page.$eval("#picture", (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; });
    assert.ok(picture[0] >= 0 && picture[1] >= 0 && picture[2] <= 844 && picture[3] <= 390, "the picture on the screen: " + picture);
    await f.tapAt(...editor.colour(1, 4));
    await f.tapAt(...editor.cell(2, 3));
    await saveByTouch(page, f, "FULL");
    assert.ok((await pageFile(page, "FULL.WOB")).equals(wobFile((x, y) => (x === 2 && y === 3 ? 4 : 0))), "FULL.WOB as painted");
    assert.equal((await pageState(page)).full, "picture-row", "still in full screen");
    await f.tapElement("#touch-keys [data-key=Escape]");
    assert.equal(await exitCode(page), 0);
    await page.browserContext().close();
  });

  for (const [device, readable] of [["a phone held sideways", true], ["a phone held upright", false]]) {
    test(`on ${device} the installer's terminal is ${readable ? "in type of 10 CSS pixels or more" : "small, and the page says to turn the device, in full screen too"}`, async () => {
      const page = await newPage(devices[device]);
      await page.goto(baseUrl + "?program=setup&pause-unit=50");
      await until("setup's first question", 30000, () => page.$$eval("#terminal .xterm-rows > div", (rows) =>
        rows.some((r) => r.textContent.includes("Enter Turbo Pascal Directory")) || undefined));
      const seen = await page.evaluate(() => {
        const turn = document.getElementById("turn").getBoundingClientRect();
        return { type: parseFloat(getComputedStyle(document.querySelector("#terminal .xterm-rows")).fontSize),
                 turn: !document.getElementById("turn").hidden && turn.top >= -1 && turn.bottom <= innerHeight + 1,
                 width: document.documentElement.scrollWidth };
      });
      assert.ok(seen.width <= devices[device].width, `nothing wider than the device: ${seen.width}`);
      if (readable) assert.ok(seen.type >= 10 && !seen.turn, `type of ${seen.type} px, no word to turn it`);
      else assert.ok(seen.type < 10 && seen.turn, `type of ${seen.type} px: the word to turn the device in view`);
      // So in full screen.
      await page.$eval("#fullscreen", (e) => e.scrollIntoView());
      await (await finger(page)).tapElement("#fullscreen");
      await waitState(page, "full screen", (s) => s.full === "picture-row");
      const turn = await page.$eval("#turn", (e) => !e.hidden && e.getBoundingClientRect().bottom <= innerHeight &&
                                                    document.fullscreenElement.contains(e));
      assert.equal(turn, !readable, "the word to turn the device in full screen");
      await page.browserContext().close();
    });
  }
});

// The one hand of tests/e2e/hand/wobedit.qs (the headless backend's script
// as it stands), played to the page with the mouse and with a finger: quick
// clicks, held clicks, strokes at 10 to 70 ms a cell, presses on swatches,
// menu rows and row borders. A finger has no hover: a move only says where
// the next touch goes, unless it is down. A down followed at once by its up
// is sent together, as a quick click or tap comes. The icon saved must be
// the native headless run's, byte for byte.
const handFile = join(root, "tests", "e2e", "hand", "wobedit.qs");
async function playHand(page, f) {
  // Where the picture lies, taken again at each press (the page may lay
  // itself out anew, as for a touch screen); no page call between the
  // samples of a stroke.
  let point;
  const measure = async () => {
    const { left, top, p, ratio } = await page.evaluate(() => {
      const r = document.getElementById("screen").getBoundingClientRect();
      return { left: r.left, top: r.top, p: window.qox.picture, ratio: window.devicePixelRatio };
    });
    const scale = p.width / p.modeWidth;
    point = (x, y) => ({ x: left + (p.x + x * scale + scale / 2) / ratio, y: top + (p.y + y * scale + scale / 2) / ratio });
  };
  await measure();
  const lines = readFileSync(handFile, "utf8").split("\n").map((l) => l.trim()).filter((l) => l && !l.startsWith("#"));
  let at = [600, 450], here = point(...at), touching = false;
  const down = async () => {
    await measure();
    here = point(...at);
    if (!f) await page.mouse.move(here.x, here.y);
  };
  const press = () => (f ? f.start(here) : page.mouse.down());
  const release = () => (f ? f.end() : page.mouse.up());
  for (let i = 0; i < lines.length; ++i) {
    const [verb, ...args] = lines[i].split(" ");
    if (verb === "move") {
      at = [Number(args[0]), Number(args[1])];
      here = point(...at);
      if (!f) await page.mouse.move(here.x, here.y);
      else if (touching) await f.move(here);
    } else if (verb === "down" && lines[i + 1] === "up") {
      await down();
      await Promise.all([press(), release()]);
      ++i;
    } else if (verb === "down") {
      await down();
      await press();
      touching = true;
    } else if (verb === "up") {
      await release();
      touching = false;
    } else if (verb === "sleep") {
      await pause(Number(args[0]));
    } else if (verb === "type") {
      if (!f) {
        await page.keyboard.type(args.join(" "), { delay: 20 });
      } else {
        await until("the hidden field to take the keys", 10000, () => page.evaluate(() =>
          (window.qox.textWanted && document.activeElement.id === "text-input") || undefined),
          async () => { await shot(page, "hand-type"); return ""; });
        for (const ch of args.join(" ")) await page.keyboard.sendCharacter(ch);
      }
    } else if (verb === "key" && args[0] === "Enter") {
      await page.keyboard.press("Enter");
    } else if (verb === "key" && args[0] === "Esc") {
      return;  // the caller ends the program
    } else {
      assert.fail("the hand's line has no page input: " + lines[i]);
    }
  }
}

describe("one hand in the page", () => {
  let native;
  before(() => { native = readFileSync(join(runHeadless("WOBEdit", readFileSync(handFile, "utf8")), "HAND.WOB")); });
  for (const [how, viewport] of [["the mouse", undefined], ["a finger on a phone held sideways", devices["a phone held sideways"]]]) {
    test(`played with ${how}, it saves the native headless run's HAND.WOB`, async () => {
      const page = await newPage(viewport);
      await openProgram(page, "WOBEdit");
      await settle(page);
      await playHand(page, viewport ? await finger(page) : null);
      await kept(page, "HAND.WOB");
      const icon = await pageFile(page, "HAND.WOB");
      const rows = (wob) => [1, 2, 4, 6, 8, 10, 12, 14, 16, 32].map((y) => `row ${y}: ` +
        [...wob.subarray(11 + (y - 1) * 35, 11 + (y - 1) * 35 + 32)].map((c, x) => (c === 0 ? "." : x + 1)).join(" ")).join("\n");
      assert.ok(icon.equals(native), `HAND.WOB is not the native one:\n${rows(icon)}\nnative:\n${rows(native)}`);
      await page.keyboard.press("Escape");
      assert.equal(await exitCode(page), 0);
      await page.browserContext().close();
    });
  }
});
