// Before the module starts: what it writes to its error stream (the core's
// one-line failures, "particles: ...") and a failed start show on the page,
// not only in the browser's console.
var Module = typeof Module !== 'undefined' ? Module : {};
Module.printErr = function (line) {
  console.error(line);
  if (typeof particlesProblem === 'function') particlesProblem(String(line));
};
Module.onAbort = function (what) {
  const away = location.protocol === 'file:'
    ? ' A page opened as a file cannot load its particles.wasm in most browsers: serve the folder (see the README).'
    : '';
  if (typeof particlesProblem === 'function') particlesProblem('The animation could not start.' + away);
  console.error(what);
};
