// SPDX-License-Identifier: MIT
// fstat of an open file from the file itself, linked into the page's
// programs (--js-library). Emscripten's own looks the file's path up
// again, which costs a whole path lookup in JavaScript at every stamp the
// file layer takes, and names whatever lies at that path by then.
mergeInto(LibraryManager.library, {
  __syscall_fstat64__deps: ["$SYSCALLS", "$FS"],
  __syscall_fstat64: function (fd, buf) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      var node = stream.node;
      return SYSCALLS.doStat(function () {
        if (!node.node_ops.getattr) throw new FS.ErrnoError(63);
        return node.node_ops.getattr(node);
      }, stream.path, buf);
    } catch (e) {
      if (typeof FS === "undefined" || !(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
  },
});
