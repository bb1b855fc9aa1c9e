// The page: the canvas, the Options form built from the core's option
// table, the drag, the address's parameters and the pace. The core (wasm)
// runs the animation and converts the picture; this script only puts what
// changed and hands the clicks over.

let problemLines = [];
// Shows one more line at the foot of the page.
function particlesProblem(line) {
  const p = document.getElementById('problems');
  if (!p) return;
  problemLines.push(line);
  p.textContent = problemLines.join('\n');
  p.hidden = false;
}

(function () {
  'use strict';

  const canvas = document.getElementById('picture');
  const context = canvas.getContext('2d', { alpha: false });
  const optionsBox = document.getElementById('options');
  const form = document.getElementById('options-form');
  const openButton = document.getElementById('open-options');
  const closeButton = document.getElementById('close-options');

  let imageData = null;
  let shape = { width: 0, height: 0, shift: -1 };
  let drag = { x: 0, y: 0 };
  let frames = 0;       // frames computed since the start
  let stopAt = null;    // stop once this many are computed
  let stopped = false;
  let looping = false;  // a frame callback is asked for
  let interval = 0;     // ms between frames; 0: one each refresh
  let nextDue = 0;
  let panel = true;
  let groups = [];      // the option table
  let started = false;

  function viewport() {
    const root = document.documentElement;
    return [Math.max(1, root.clientWidth), Math.max(1, root.clientHeight)];
  }

  // The canvas at the image's size, its CSS size the zoomed one, placed
  // where the layout puts it plus what a drag added.
  function fitCanvas() {
    const width = _page_image_width(), height = _page_image_height(), shift = _page_zoom_shift();
    if (width !== shape.width || height !== shape.height) {
      canvas.width = width;
      canvas.height = height;
      imageData = null;
      _page_forget();
    }
    if (width !== shape.width || height !== shape.height || shift !== shape.shift) {
      canvas.style.width = (width << shift) + 'px';
      canvas.style.height = (height << shift) + 'px';
    }
    shape = { width: width, height: height, shift: shift };
    place();
  }

  function place() {
    canvas.style.left = (_page_left() + drag.x) + 'px';
    canvas.style.top = (_page_top() + drag.y) + 'px';
  }

  // Puts the rectangles the core says changed, from its RGBA pixels.
  function present() {
    const count = _page_present();
    if (count === 0) return;
    const width = shape.width, height = shape.height;
    const bytes = width * height * 4;
    const at = _page_pixels();
    // A grown memory is a new buffer: the view over the old one is gone.
    if (!imageData || imageData.data.buffer !== HEAPU8.buffer || imageData.data.byteOffset !== at ||
        imageData.data.length !== bytes) {
      imageData = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, at, bytes), width, height);
    }
    const rects = _page_rects() >> 2;
    for (let i = 0; i < count; ++i) {
      const r = rects + 4 * i;
      context.putImageData(imageData, 0, 0, HEAP32[r], HEAP32[r + 1], HEAP32[r + 2], HEAP32[r + 3]);
    }
  }

  function frame(time) {
    if (stopped) {
      looping = false;
      return;
    }
    requestAnimationFrame(frame);
    if (document.hidden) return;
    if (interval > 0) {
      // A refresh a little early still takes its frame; one far behind
      // (after a hidden spell) starts the pace anew.
      if (time < nextDue - 2) return;
      nextDue = time - nextDue > interval ? time + interval : nextDue + interval;
    }
    _page_step();
    ++frames;
    present();
    if (stopAt !== null && frames >= stopAt) stopped = true;
  }

  function go() {
    if (stopAt !== null && frames >= stopAt) {
      stopped = true;
      return;
    }
    stopped = false;
    // One chain of callbacks, however often run() is called.
    if (looping) return;
    looping = true;
    nextDue = 0;
    requestAnimationFrame(frame);
  }

  // --- the Options ---

  function radioOf(id) { return form.querySelector('input[value="' + id + '"]'); }

  // Marks the selected button of every group, as the dialog does.
  function showCurrentChoices() {
    groups.forEach(function (group, g) {
      const selected = _page_choice(g);
      group.buttons.forEach(function (b) { radioOf(b.id).checked = b.id === selected; });
    });
  }

  function afterCommand() {
    showCurrentChoices();
    fitCanvas();
    present();
  }

  function click(id) {
    _page_click(id);
    afterCommand();
  }

  function buildForm(table) {
    groups = table.groups;
    const columns = form.querySelectorAll('.column');
    groups.forEach(function (group, g) {
      const set = document.createElement('fieldset');
      const legend = document.createElement('legend');
      legend.textContent = group.caption;
      set.appendChild(legend);
      group.buttons.forEach(function (b) {
        const label = document.createElement('label');
        const input = document.createElement('input');
        input.type = 'radio';
        input.name = 'group' + g;
        input.value = String(b.id);
        input.addEventListener('change', function () { if (input.checked) click(b.id); });
        label.appendChild(input);
        label.appendChild(document.createTextNode(' ' + b.caption));
        set.appendChild(label);
      });
      if (group.push) set.appendChild(pushButton(group.push));
      // The dialog's two columns: the first six groups, then the rest.
      columns[g < 6 ? 0 : 1].appendChild(set);
    });
    const reset = pushButton(table.reset);
    reset.className = 'reset';
    columns[1].appendChild(reset);
  }

  function pushButton(b) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = b.caption;
    button.addEventListener('click', function () { click(b.id); });
    return button;
  }

  function openOptions() {
    if (!panel || !optionsBox.hidden) return;
    showCurrentChoices();
    optionsBox.hidden = false;
    openButton.setAttribute('aria-expanded', 'true');
    const first = form.querySelector('input:checked');
    if (first) first.focus();
  }

  function closeOptions() {
    const hadFocus = optionsBox.contains(document.activeElement);
    optionsBox.hidden = true;
    openButton.setAttribute('aria-expanded', 'false');
    if (hadFocus) openButton.focus();
  }

  // --- the drag ---

  let grab = null;
  canvas.addEventListener('pointerdown', function (e) {
    if (e.button !== 0) return;
    grab = { id: e.pointerId, x: e.clientX - drag.x, y: e.clientY - drag.y };
    canvas.setPointerCapture(e.pointerId);
    e.preventDefault();
  });
  canvas.addEventListener('pointermove', function (e) {
    if (!grab || e.pointerId !== grab.id) return;
    drag = { x: e.clientX - grab.x, y: e.clientY - grab.y };
    place();
  });
  function letGo(e) {
    if (grab && e.pointerId === grab.id) grab = null;
  }
  canvas.addEventListener('pointerup', letGo);
  canvas.addEventListener('pointercancel', letGo);
  canvas.addEventListener('contextmenu', function (e) {
    e.preventDefault();
    openOptions();
  });

  openButton.addEventListener('click', openOptions);
  closeButton.addEventListener('click', closeOptions);
  optionsBox.addEventListener('keydown', function (e) {
    if (e.key === 'Escape') {
      e.preventDefault();
      closeOptions();
    }
  });
  form.addEventListener('submit', function (e) { e.preventDefault(); });

  window.addEventListener('resize', function () {
    if (!started) return;
    const size = viewport();
    if (_page_follow(size[0], size[1])) fitCanvas();
    present();
  });
  document.addEventListener('visibilitychange', function () { nextDue = 0; });

  function start() {
    new URLSearchParams(location.search).forEach(function (value, name) {
      ccall('page_parameter', 'number', ['string', 'string'], [name, value]);
    });
    UTF8ToString(_page_refusals()).split('\n').filter(Boolean).forEach(particlesProblem);
    const fps = _page_fps();
    interval = fps > 0 ? 1000 / fps : 0;
    const last = _page_frames();
    stopAt = last >= 0 ? last : null;
    panel = _page_panel() === 1;
    openButton.hidden = !panel;

    const size = viewport();
    _page_start(size[0], size[1]);
    buildForm(JSON.parse(UTF8ToString(_page_options())));
    started = true;
    fitCanvas();
    present();
    go();
  }

  // What a script of the page's host may ask: the frames computed so far,
  // whether the page stopped at its frames=, and a few frames more.
  window.particles = {
    get frames() { return frames; },
    get stopped() { return stopped; },
    run: function (more) {
      stopAt = frames + Math.max(0, Math.floor(more));
      go();
    },
  };

  if (runtimeInitialized) start();
  else Module.onRuntimeInitialized = start;
})();
