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
const results = [];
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
} catch (e) {
  failure = e.message;
} finally {
  await browser.close();
  server.removeAllListeners("exit");
  server.kill();
}
writeFileSync(out, JSON.stringify(results, null, 2) + "\n");
if (failure) {
  console.error("web_bench: " + failure);
  process.exit(1);
}
