// Writes the wasm as a script that holds it in base64, for a page opened as
// a file: browsers refuse a file page's requests for other files, but not
// its scripts.
//   node wasm_as_script.js particles.wasm particles-wasm.js
const fs = require('fs');
const [from, to] = process.argv.slice(2);
const text = '// particles.wasm, for a page opened as a file (see pre.js).\n' +
  `var particlesWasmBase64 = "${fs.readFileSync(from).toString('base64')}";\n`;
fs.writeFileSync(to + '.tmp', text);
fs.renameSync(to + '.tmp', to);
