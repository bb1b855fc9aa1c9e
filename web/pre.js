// Before the module starts: what it writes to its error stream (the core's
// one-line failures, "particles: ...") and a failed start show on the page,
// not only in the browser's console; and a page opened as a file takes its
// wasm from particles-wasm.js, as browsers refuse such a page's requests
// for other files but not its scripts.
var Module = typeof Module !== 'undefined' ? Module : {};
Module.printErr = function (line) {
  console.error(line);
  if (typeof particlesProblem === 'function') particlesProblem(String(line));
};
Module.onAbort = function (what) {
  if (typeof particlesProblem === 'function') particlesProblem('The animation could not start: ' + what);
  console.error(what);
};
if (location.protocol === 'file:') {
  Module.instantiateWasm = function (imports, receive) {
    const script = document.createElement('script');
    script.src = locateFile('particles-wasm.js');
    script.onload = function () {
      const text = atob(particlesWasmBase64);
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
      WebAssembly.instantiate(bytes, imports).then(function (made) { receive(made.instance, made.module); },
        function (reason) { abort(reason); });
    };
    script.onerror = function () { abort('particles-wasm.js is missing beside index.html'); };
    document.head.appendChild(script);
    return {};
  };
}
