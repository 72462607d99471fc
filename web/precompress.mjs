// SPDX-License-Identifier: MIT
// Writes beside each file of the page its gzip and brotli forms, FILE.gz
// and FILE.br, at the strongest settings: made once at build time, so the
// server only picks one (serve.mjs). A form newer than its file is kept.
//
//   node web/precompress.mjs DIR
import { readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

const [dir] = process.argv.slice(2);
if (!dir) {
  console.error("usage: node web/precompress.mjs DIR");
  process.exit(2);
}
const compressible = /\.(html|js|mjs|wasm|data|css)$/;
const forms = {
  ".gz": (bytes) => gzipSync(bytes, { level: 9 }),
  ".br": (bytes) =>
    brotliCompressSync(bytes, {
      params: {
        [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
        [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
      },
    }),
};
const newer = (path, than) => {
  try {
    return statSync(path).mtimeMs >= than;
  } catch {
    return false;
  }
};
for (const name of readdirSync(dir)) {
  if (!compressible.test(name)) continue;
  const file = join(dir, name);
  const modified = statSync(file).mtimeMs;
  let bytes = null;
  for (const [suffix, compress] of Object.entries(forms)) {
    if (newer(file + suffix, modified)) continue;
    bytes ??= readFileSync(file);
    writeFileSync(file + suffix, compress(bytes));
  }
}
