// What the page saves and copies: the run's CSV, the surface's picture and the whole-run view as
// files named by what they hold (the scenario or the population, the seed, the changed settings),
// and links, copied or shown to copy by hand where the browser keeps its clipboard closed.
'use strict';
// eslint-disable-next-line no-unused-vars
function zantrelSaves({ run, figure, colors }) {
  function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  function runFileName(extension) {
    const { pairs, seed } = run();
    const scenario = pairs.find(([name]) => name === 'scenario');
    const parts = ['zantrel', scenario ? scenario[1] : '', `seed${seed}`];
    for (const [name, value] of pairs) if (name !== 'scenario') parts.push(`${name}${value}`);
    return zantrelSaves.fileName(parts, extension);
  }

  // The whole-run view as a picture, headed by what it shows, with every measure.
  function saveFigure() {
    const canvas = document.createElement('canvas');
    canvas.width = 1500;
    canvas.height = 1100;
    zantrelRunFigure.draw(canvas, figure(), { caption: figure().title, colors: colors(), ratio: 1, measure: 'all' });
    canvas.toBlob((blob) => download(blob, runFileName('figure.png')), 'image/png');
  }

  async function copyLink(link, field, note) {
    field.value = link;
    field.hidden = false;
    try {
      await navigator.clipboard.writeText(link);
      note.textContent = 'Copied.';
    } catch {
      note.textContent = 'Select the link and copy it.';
    }
  }

  return { download, runFileName, saveFigure, copyLink };
}

// A saved file's name from its parts, safe on every system.
zantrelSaves.fileName = (parts, extension) =>
  `${parts.filter((part) => part !== '').join('-').replace(/[^A-Za-z0-9.=+-]+/g, '_').slice(0, 180)}.${extension}`;
