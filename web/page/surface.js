// The window's surface on the page: shown as large as the layout leaves room for and drawn by the
// module at that size times the screen's pixel ratio, so that every pixel of it is one of the
// screen's and it stays crisp at any size; at 600 x 600 on a screen of ratio 1 it is the window's
// surface byte for byte. Frames of the run's worker are drawn here, at most once per frame the
// browser draws.
'use strict';
// eslint-disable-next-line no-unused-vars
function zantrelSurface(canvas, { framesShown }) {
  const context = canvas.getContext('2d');
  const frames = [];
  let pending = false;
  let view = { scale: 1, colourBlind: false };

  // The scale for a surface of `cssSize` CSS pixels: its image pixels are the screen's. On a
  // screen of ratio below 2 a size from about 600 up is taken to a quarter step (600, 750, 900,
  // ...) so that every surface pixel is drawn as blocks of nearly the same size; 588 to 749 is
  // 600 itself, the window's own.
  function scaleFor(cssSize) {
    const ratio = window.devicePixelRatio || 1;
    let scale = Math.round(cssSize * ratio) / 600;
    if (ratio < 2 && scale >= 0.98) scale = Math.max(1, Math.floor(scale * 4) / 4);
    return scale;
  }

  // Sizes the surface to `cssSize` (at most); returns whether the module must draw it again.
  function resize(cssSize, colourBlind) {
    const scale = scaleFor(Math.max(150, cssSize));
    const ratio = window.devicePixelRatio || 1;
    const shown = (600 * scale) / ratio;
    canvas.style.width = `${shown}px`;
    canvas.style.height = `${shown}px`;
    document.documentElement.style.setProperty('--surface-size', `${shown}px`);
    const changed = scale !== view.scale || colourBlind !== view.colourBlind;
    view = { scale, colourBlind };
    return changed;
  }

  function draw() {
    pending = false;
    for (const frame of frames.splice(0)) {
      if (frame.size === 0) continue;
      if (canvas.width !== frame.size) {
        canvas.width = frame.size;
        canvas.height = frame.size;
      }
      const rects = frame.rects;
      let offset = 0;
      for (let k = 0; k < rects.length; k += 4) {
        const [left, top, right, bottom] = [rects[k], rects[k + 1], rects[k + 2], rects[k + 3]];
        const size = (right - left) * (bottom - top) * 4;
        const pixels = new Uint8ClampedArray(frame.pixels.buffer, offset, size);
        context.putImageData(new ImageData(pixels, right - left, bottom - top), left, top);
        offset += size;
      }
    }
    framesShown();
  }

  // A frame to show; with `now`, at once (what came before it too).
  function show(frame, now = false) {
    frames.push(frame);
    if (now) {
      draw();
    } else if (!pending) {
      pending = true;
      requestAnimationFrame(draw);
    }
  }

  // The surface at its own size as a PNG, from the module's picture of it.
  function savePicture(frame) {
    const native = document.createElement('canvas');
    native.width = frame.size;
    native.height = frame.size;
    const c = native.getContext('2d');
    const rects = frame.rects;
    let offset = 0;
    for (let k = 0; k < rects.length; k += 4) {
      const width = rects[k + 2] - rects[k];
      const height = rects[k + 3] - rects[k + 1];
      c.putImageData(new ImageData(new Uint8ClampedArray(frame.pixels.buffer, offset, width * height * 4), width, height),
        rects[k], rects[k + 1]);
      offset += width * height * 4;
    }
    return new Promise((resolve) => native.toBlob(resolve, 'image/png'));
  }

  // A note in place of the charts, for a population the window's surface does not draw.
  function showNote(text) {
    frames.length = 0;
    const size = Math.round(600 * view.scale);
    canvas.width = size;
    canvas.height = size;
    context.fillStyle = '#fff';
    context.fillRect(0, 0, size, size);
    context.fillStyle = '#000080';
    context.font = `bold ${Math.round(20 * view.scale)}px sans-serif`;
    context.textAlign = 'center';
    text.split('\n').forEach((line, k) => context.fillText(line, size / 2, size * 0.42 + k * 30 * view.scale, size * 0.9));
  }

  return {
    resize,
    showNote,
    show,
    flush: () => { if (pending) draw(); },
    view: () => view,
    savePicture,
  };
}
