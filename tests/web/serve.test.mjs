// SPDX-License-Identifier: MIT
// web/serve.mjs against a folder with planted names: it serves the files of
// the folder, links that stay inside it too, and nothing outside it, with
// the isolation and caching headers the page needs.
// Needs only node (run by ctest as web.serve).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { request } from "node:http";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const scratch = mkdtempSync(join(tmpdir(), "qox-serve-"));
const page = join(scratch, "page");
const outside = join(scratch, "outside");
let server, baseUrl;

before(async () => {
  mkdirSync(join(page, "sub"), { recursive: true });
  mkdirSync(outside);
  writeFileSync(join(page, "index.html"), "<p>page</p>");
  writeFileSync(join(page, "sub", "a.js"), "inside");
  writeFileSync(join(page, "qox.0123456789.js"), "named by its contents");
  writeFileSync(join(outside, "secret.txt"), "secret");
  symlinkSync(join(page, "sub", "a.js"), join(page, "inner-link.js"));
  symlinkSync(join(outside, "secret.txt"), join(page, "file-link.txt"));
  symlinkSync(outside, join(page, "dir-link"));
  symlinkSync("/etc/passwd", join(page, "passwd"));
  symlinkSync("../outside/secret.txt", join(page, "sub", "relative-link.txt"));
  server = spawn(process.execPath, [join(root, "web", "serve.mjs"), page, "0"], { stdio: ["ignore", "pipe", "inherit"] });
  baseUrl = await new Promise((resolve, reject) => {
    let out = "";
    server.stdout.on("data", (d) => {
      out += d;
      const m = /at (http:\/\/127\.0\.0\.1:\d+)\//.exec(out);
      if (m) resolve(m[1]);
    });
    server.on("exit", (code) => reject(new Error(`the server ended with ${code}`)));
  });
});

after(() => {
  if (server) { server.removeAllListeners("exit"); server.kill(); }
  rmSync(scratch, { recursive: true, force: true });
});

// Sends the path as it is (no client-side normalising of "..").
function get(path) {
  return new Promise((resolve, reject) => {
    const req = request(baseUrl + "/", { path }, (res) => {
      let body = "";
      res.on("data", (d) => { body += d; });
      res.on("end", () => resolve({ status: res.statusCode, body, headers: res.headers }));
    });
    req.on("error", reject);
    req.end();
  });
}

test("serves the folder and the links that stay inside it", async () => {
  for (const [path, body] of [["/", "<p>page</p>"], ["/sub/a.js", "inside"], ["/inner-link.js", "inside"]]) {
    const r = await get(path);
    assert.equal(r.status, 200, path);
    assert.equal(r.body, body, path);
  }
});

test("serves nothing outside the folder, through a link or a climb", async () => {
  for (const path of ["/file-link.txt", "/dir-link/secret.txt", "/passwd", "/sub/relative-link.txt",
                      "/../outside/secret.txt", "/%2e%2e/outside/secret.txt", "/sub", "/missing"]) {
    const r = await get(path);
    assert.equal(r.status, 404, path);
    assert.ok(!r.body.includes("secret") && !r.body.includes("root:"), path);
  }
});

test("isolates every answer, and lets the browser keep a name with its contents' hash for good", async () => {
  for (const [path, caching] of [["/", "no-cache"], ["/sub/a.js", "no-cache"],
                                 ["/qox.0123456789.js", "public, max-age=31536000, immutable"]]) {
    const r = await get(path);
    assert.equal(r.status, 200, path);
    assert.equal(r.headers["cache-control"], caching, path);
    assert.equal(r.headers["cross-origin-opener-policy"], "same-origin", path);
    assert.equal(r.headers["cross-origin-embedder-policy"], "require-corp", path);
  }
});
