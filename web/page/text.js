// Letters for the chart code, from the browser's own fonts: drawn on an OffscreenCanvas, then
// taken over one colour per pixel (the canvas blends nothing). The faces the charts ask for are
// matched to the fonts the system has by their kind; nothing is fetched.
'use strict';
self.zantrelText = (() => {
  const canvas = new OffscreenCanvas(1, 1);
  const context = canvas.getContext('2d', { willReadFrequently: true });
  const family = (face) => {
    if (face.startsWith('Times')) return '"Times New Roman", "Liberation Serif", serif';
    if (face.startsWith('Arial')) return '"Arial Black", "Liberation Sans", sans-serif';
    return '"MS PGothic", "IPAPGothic", "IPAGothic", sans-serif';
  };
  const setFont = (face, pixels, bold) => {
    context.font = `${bold ? 'bold ' : ''}${pixels}px ${family(face)}`;
  };
  const metrics = (face, pixels, bold) => {
    setFont(face, pixels, bold);
    const m = context.measureText('Hg');
    return { ascent: Math.ceil(m.fontBoundingBoxAscent), height: Math.ceil(m.fontBoundingBoxAscent + m.fontBoundingBoxDescent) };
  };
  return {
    width(face, pixels, bold, text) {
      setFont(face, pixels, bold);
      return Math.ceil(context.measureText(text).width);
    },
    height(face, pixels, bold) {
      return metrics(face, pixels, bold).height;
    },
    render(face, pixels, bold, text, ink, tile, width, height) {
      const { ascent } = metrics(face, pixels, bold);
      canvas.width = width;
      canvas.height = height;
      context.fillStyle = '#fff';
      context.fillRect(0, 0, width, height);
      setFont(face, pixels, bold);
      context.fillStyle = '#000';
      context.textBaseline = 'alphabetic';
      context.fillText(text, 0, ascent);
      const data = context.getImageData(0, 0, width, height).data;
      const color = (0xff000000 | ink) >>> 0;
      for (let k = 0; k < width * height; ++k) {
        if (data[4 * k] < 128) tile[k] = color;
      }
    },
  };
})();
