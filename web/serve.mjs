// Serves the page of the browser build on this machine only.
//
//   node web/serve.mjs DIR [PORT]
//
// PORT 0 (the default) takes any free port, and so does a PORT in use.
// Prints the page's address, "serving DIR at http://127.0.0.1:PORT/", once
// it listens.
import { createServer } from "node:http";
import { realpathSync } from "node:fs";
import { readFile, realpath, stat } from "node:fs/promises";
import { extname, resolve, sep } from "node:path";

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
};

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
    if (!(await stat(file)).isFile()) throw new Error("not a file");
    const body = await readFile(file);
    response.writeHead(200, {
      "Content-Type": types[extname(file)] || "application/octet-stream",
      "Cache-Control": "no-cache",
    });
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
