// SPDX-License-Identifier: MIT
// Gives the page's files names that carry their content's hash, so that a
// browser may keep each for good (serve.mjs sends such a name as
// immutable) and a warm visit asks for the page alone: NAME.EXT gets a copy
// NAME.HASH.EXT (HASH: 10 hex digits of its SHA-256) at the top of the
// page's directory, and the page (written from its template) names the
// copies: its script by its tag, the rest in window.QOX_FILES, which
// qox.js reads. Copies of earlier contents are removed.
//
//   node web/hash-names.mjs PAGE_DIR INDEX_TEMPLATE
//
// The template's <script src="qox.js"></script> is the one replaced.
import { createHash } from "node:crypto";
import { copyFileSync, existsSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { basename, extname, join } from "node:path";

const [dir, template] = process.argv.slice(2);
if (!dir || !template) {
  console.error("usage: node web/hash-names.mjs PAGE_DIR INDEX_TEMPLATE");
  process.exit(2);
}
const hashed = /^(.+)\.[0-9a-f]{10}(\.[a-z]+)(\.br|\.gz)?$/;
const sources = readdirSync(dir).filter((name) => /\.(js|wasm|data)$/.test(name) && !hashed.test(name));
for (const widget of ["xterm/xterm.js", "xterm/xterm.css"]) if (existsSync(join(dir, widget))) sources.push(widget);

const files = {};
for (const source of sources) {
  const bytes = readFileSync(join(dir, source));
  const hash = createHash("sha256").update(bytes).digest("hex").slice(0, 10);
  const ext = extname(source);
  const name = basename(source, ext) + "." + hash + ext;
  if (!existsSync(join(dir, name))) copyFileSync(join(dir, source), join(dir, name));
  files[source] = name;
}
const current = new Set(Object.values(files));
for (const name of readdirSync(dir)) {
  const m = hashed.exec(name);
  if (m && !current.has(name.replace(/\.(br|gz)$/, ""))) rmSync(join(dir, name));
}

const tag = '<script src="qox.js"></script>';
const page = readFileSync(template, "utf8");
if (!page.includes(tag)) {
  console.error(`hash-names: ${template} has no ${tag}`);
  process.exit(1);
}
const { "qox.js": script, ...rest } = files;
const written = page.replace(tag, `<script>window.QOX_FILES = ${JSON.stringify(rest)};</script>\n<script src="${script}"></script>`);
const out = join(dir, "index.html");
if (!existsSync(out) || readFileSync(out, "utf8") !== written) writeFileSync(out, written);
