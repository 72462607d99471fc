// SPDX-License-Identifier: MIT
// Serves the page of the browser build on this machine only.
//
//   node web/serve.mjs DIR [PORT]
//
// PORT 0 (the default) takes any free port, and so does a PORT in use.
// Prints the page's address, "serving DIR at http://127.0.0.1:PORT/", once
// it listens.
//
// A file with a brotli or gzip form beside it (FILE.br, FILE.gz, made at
// build time by precompress.mjs, not older than the file) goes out in that
// form to a browser that accepts it, with Content-Encoding. Every answer
// carries an ETag, so that a browser that has a file (the assets package
// all programs share, say) asks again without fetching it again.
import { createServer } from "node:http";
import { realpathSync } from "node:fs";
import { lstat, readFile, realpath, stat } from "node:fs/promises";
import { basename, extname, resolve, sep } from "node:path";

const [dirArg, portArg = "0"] = process.argv.slice(2);
if (!dirArg || !/^\d+$/.test(portArg) || Number(portArg) > 65535) {
  console.error("usage: node web/serve.mjs DIR [PORT]");
  process.exit(2);
}
let root;
try {
  root = realpathSync(resolve(dirArg));
} catch (e) {
  console.error(`serve: cannot open ${dirArg}: ${e.code || e.message}`);
  process.exit(1);
}
// Inside the directory only, after every symbolic link is followed: a name
// with "..", or a link planted in the folder that leads out of it, is not
// found.
const inside = (file) => file === root || file.startsWith(root + sep);
const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".css": "text/css; charset=utf-8",
};

// The encodings a request's Accept-Encoding takes (a q of 0 refuses one).
function accepted(header = "") {
  const taken = new Set();
  for (const part of header.split(",")) {
    const [name, ...params] = part.trim().toLowerCase().split(";");
    const q = params.map((p) => p.trim()).find((p) => p.startsWith("q="));
    if (name && !(q && Number(q.slice(2)) === 0)) taken.add(name);
  }
  return taken;
}

// What to send for file: the path, its stat, its Content-Encoding (none
// for the file itself) and whether a compressed form exists at all (then
// the answer varies with Accept-Encoding).
async function pick(file, acceptEncoding) {
  const plain = await stat(file);
  if (!plain.isFile()) throw new Error("not a file");
  const taken = accepted(acceptEncoding);
  let varies = false;
  for (const [suffix, encoding] of [[".br", "br"], [".gz", "gzip"]]) {
    // The build writes the forms as plain files: anything else (a link
    // that could lead out of the folder, say) is not one.
    let form;
    try {
      form = await lstat(file + suffix);
    } catch {
      continue;
    }
    if (!form.isFile() || form.mtimeMs < plain.mtimeMs) continue;
    varies = true;
    if (taken.has(encoding)) return { path: file + suffix, info: form, encoding, varies };
  }
  return { path: file, info: plain, encoding: null, varies };
}

// Cross-origin isolation: the page shares memory with its program's
// worker (SharedArrayBuffer), which a browser allows only to an isolated
// page.
// A name with its content's hash (hash-names.mjs) never changes what it
// names: the browser keeps it without asking again.
const immutable = /\.[0-9a-f]{10}\.[a-z]+$/;
const isolation = { "Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp" };

const server = createServer(async (request, response) => {
  let path;
  try {
    path = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
  } catch {
    response.writeHead(400).end();
    return;
  }
  if (path.endsWith("/")) path += "index.html";
  const asked = resolve(root, "." + path);
  if (!inside(asked)) {
    response.writeHead(404).end();
    return;
  }
  try {
    const file = await realpath(asked);
    if (!inside(file)) throw new Error("a link out of the folder");
    const sent = await pick(file, request.headers["accept-encoding"]);
    const tag = `"${sent.info.size.toString(16)}-${Math.floor(sent.info.mtimeMs).toString(16)}${sent.encoding ? "-" + sent.encoding : ""}"`;
    const headers = {
      "Content-Type": types[extname(file)] || "application/octet-stream",
      "Cache-Control": immutable.test(basename(file)) ? "public, max-age=31536000, immutable" : "no-cache",
      ETag: tag,
      ...isolation,
    };
    if (sent.varies) headers.Vary = "Accept-Encoding";
    if (request.headers["if-none-match"] === tag) {
      response.writeHead(304, headers).end();
      return;
    }
    if (sent.encoding) headers["Content-Encoding"] = sent.encoding;
    const body = await readFile(sent.path);
    headers["Content-Length"] = body.length;
    response.writeHead(200, headers);
    response.end(request.method === "HEAD" ? undefined : body);
  } catch {
    response.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
  }
});
let port = Number(portArg);
server.on("error", (e) => {
  if (e.code === "EADDRINUSE" && port !== 0) {
    console.error(`serve: port ${port} is in use; taking a free one`);
    port = 0;
    server.listen(0, "127.0.0.1");
    return;
  }
  console.error("serve: " + e.message);
  process.exit(1);
});
server.on("listening", () => {
  const address = `http://127.0.0.1:${server.address().port}/`;
  console.log(`serving ${root} at ${address}`);
  console.log(`open ${address} in a browser (this machine only); Ctrl+C stops the server`);
});
server.listen(port, "127.0.0.1");
