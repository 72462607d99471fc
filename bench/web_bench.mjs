// SPDX-License-Identifier: MIT
// Runs the browser build's latency benchmark (build-web/bench-page/) in
// headless Chromium and writes its figures as JSON, for scripts/bench.sh --web.
//
//   node bench/web_bench.mjs BUILD_WEB_DIR OUT.json
//
// The driver is the browser tests' puppeteer-core (tests/web/node_modules,
// installed by scripts/test-web.sh or scripts/bench.sh --web).
import { spawn } from "node:child_process";
import { writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const [buildWeb, out] = process.argv.slice(2);
if (!buildWeb || !out) {
  console.error("usage: node bench/web_bench.mjs BUILD_WEB_DIR OUT.json");
  process.exit(2);
}
const puppeteer = createRequire(join(root, "tests", "web", "package.json"))("puppeteer-core");

const server = spawn(process.execPath, [join(root, "web", "serve.mjs"), buildWeb, "0"], { stdio: ["ignore", "pipe", "inherit"] });
const base = await new Promise((resolve, reject) => {
  let text = "";
  server.stdout.on("data", (d) => {
    text += d;
    const m = /at (http:\/\/127\.0\.0\.1:\d+\/)/.exec(text);
    if (m) resolve(m[1]);
  });
  server.on("exit", (code) => reject(new Error(`the page server ended (${code})`)));
});

const browser = await puppeteer.launch({
  executablePath: process.env.QOX_CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--mute-audio"],
  protocolTimeout: 600000,
});
const results = [], loads = [];

// The page's load over a slow network (Chromium's emulation): WOBEdit's
// first frame on a cold cache at 1.6 Mbit/s down and 150 ms latency, and
// after a warm reload at 150 ms latency; each with the answers that came
// over the network and the bytes they carried. Goals: 1500 ms cold, 300 ms
// warm.
async function pageLoads() {
  const out = [];
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const cdp = await page.createCDPSession();
  await cdp.send("Network.enable");
  let requests = 0, bytes = 0;
  // A file the cache gave carries no bytes.
  cdp.on("Network.loadingFinished", ({ encodedDataLength }) => {
    if (encodedDataLength > 0) ++requests;
    bytes += encodedDataLength;
  });
  const firstFrame = async (load) => {
    requests = bytes = 0;
    await load();
    const deadline = Date.now() + 30000;
    for (;;) {
      const ms = await page.evaluate(() => window.qox && window.qox.firstFrame);
      if (ms !== null && ms !== undefined) return ms;
      if (Date.now() > deadline) throw new Error("no first frame within 30 s");
      await new Promise((r) => setTimeout(r, 20));
    }
  };
  for (const [name, throughput, goal, load] of [
    ["PageLoad/cold", 1.6e6 / 8, 1500, () => page.goto(base + "page/?program=WOBEdit")],
    ["PageLoad/warm", -1, 300, () => page.reload()],
  ]) {
    await cdp.send("Network.emulateNetworkConditions", { offline: false, latency: 150, downloadThroughput: throughput,
                                                         uploadThroughput: throughput });
    const ms = await firstFrame(load);
    out.push({ name, ms, goal_ms: goal, vs_goal: goal / ms, requests, bytes });
  }
  await context.close();
  return out;
}
let failure = "";
try {
  const page = await browser.newPage();
  const done = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("the benchmark did not end within 600 s")), 600000);
    page.on("console", (message) => {
      const line = message.text();
      if (!line.startsWith("QOXBENCH ")) {
        if (message.type() === "error") console.error("page: " + line);
        return;
      }
      const body = line.slice("QOXBENCH ".length);
      if (body === "done") {
        clearTimeout(timer);
        resolve();
        return;
      }
      const b = JSON.parse(body);
      console.log(`${b.name}  ${b.ms.toPrecision(4)} ms  vs_limit ${b.vs_limit.toPrecision(3)}`);
      results.push(b);
    });
    page.on("pageerror", (e) => { clearTimeout(timer); reject(e); });
  });
  await page.goto(base + "bench-page/");
  await done;
  await page.close();
  for (const b of await pageLoads()) {
    console.log(`${b.name}  ${b.ms.toFixed(0)} ms  (goal ${b.goal_ms} ms)  ${b.requests} requests, ${b.bytes} bytes`);
    loads.push(b);
  }
} catch (e) {
  failure = e.message;
} finally {
  await browser.close();
  server.removeAllListeners("exit");
  server.kill();
}
writeFileSync(out, JSON.stringify(results, null, 2) + "\n");
writeFileSync(out.replace(/\.web$/, "") + ".load", JSON.stringify(loads, null, 2) + "\n");
if (failure) {
  console.error("web_bench: " + failure);
  process.exit(1);
}
