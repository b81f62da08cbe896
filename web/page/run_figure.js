// The whole run as `run --plot` draws it: the group counts over every round so far, and the
// measures of each round, each chart with its axis numbers and its legend. The figure (panels,
// lines, names, axis ranges and steps) comes from the module; this only places it on a canvas,
// at the device's pixel ratio so that it stays crisp on any screen. Also the charts of "Many
// runs": a sweep's figure and the runs each group won.
'use strict';
const zantrelRunFigure = (() => {
  const { readable, dashes, measureStyles } = zantrelColours;

  // The axis numbers as `%g` writes them.
  const number = (value) => String(Number(value.toPrecision(6)));

  // The size of the views' letters: with the view, never below 16 px on a large screen (a
  // projector) nor below 13 px elsewhere.
  function fontFor(width) {
    const large = window.innerWidth >= 1600 && window.innerHeight >= 900;
    return Math.max(large ? 16 : 13, Math.min(22, width / 36));
  }

  function ticks(axis) {
    const values = [];
    const first = Math.ceil(axis.low / axis.step - 1e-9) * axis.step;
    for (let v = first; v <= axis.high + 1e-9 * axis.step; v += axis.step) values.push(v);
    return values;
  }

  // A legend: each entry's line and name, in rows that fit `width`. Returns its height.
  function legend(c, entries, x, y, width, font) {
    c.font = `${font}px sans-serif`;
    c.textBaseline = 'middle';
    c.textAlign = 'left';
    let at = x;
    let row = y + font * 0.7;
    for (const entry of entries) {
      const needed = font * 2.6 + c.measureText(entry.label).width + font * 0.8;
      if (at + needed > x + width && at > x) {
        at = x;
        row += font * 1.4;
      }
      c.strokeStyle = entry.color;
      c.lineWidth = 3;
      c.setLineDash(entry.dash);
      c.beginPath();
      c.moveTo(at, row);
      c.lineTo(at + font * 2, row);
      c.stroke();
      c.setLineDash([]);
      c.fillStyle = '#000';
      c.fillText(entry.label, at + font * 2.4, row);
      at += needed;
    }
    return entries.length === 0 ? 0 : row - y + font * 0.8;
  }

  // One chart: its title, its legend, the axes with their numbers and grid lines, then its
  // `lines` (each {color, dash, x, y, width, label}) clipped to the plot area. `step`: the x
  // distance between two points of a line, beyond which it breaks.
  function chart(c, box, title, xAxis, yAxis, xTitle, yTitle, lines, font, { xLabel = number, step = 1, joined = false } = {}) {
    const { x, y, w, h } = box;
    c.fillStyle = '#000';
    c.font = `bold ${font}px sans-serif`;
    c.textAlign = 'left';
    c.textBaseline = 'top';
    c.fillText(title, x, y, w);
    const keyHeight = legend(c, lines, x, y + font * 1.3, w, font);
    const left = x + font * 3.4;
    const top = y + font * 1.6 + keyHeight;
    const right = x + w - font * 0.8;
    const bottom = y + h - font * 2.8;
    if (right <= left || bottom <= top + font) return;
    const px = (v) => left + ((v - xAxis.low) / (xAxis.high - xAxis.low || 1)) * (right - left);
    const py = (v) => bottom - ((v - yAxis.low) / (yAxis.high - yAxis.low || 1)) * (bottom - top);
    c.font = `${font}px sans-serif`;
    c.lineWidth = 1;
    c.strokeStyle = '#c8c8c8';
    c.fillStyle = '#000';
    c.textAlign = 'right';
    c.textBaseline = 'middle';
    // Fewer numbers where the axis is short, so that they never overlap.
    const yTicks = ticks(yAxis);
    const yEvery = Math.max(1, Math.ceil((yTicks.length * font * 1.2) / (bottom - top)));
    yTicks.forEach((v, k) => {
      c.beginPath();
      c.moveTo(left, Math.round(py(v)) + 0.5);
      c.lineTo(right, Math.round(py(v)) + 0.5);
      c.stroke();
      if (k % yEvery === 0) c.fillText(number(v), left - font * 0.3, py(v));
    });
    c.textAlign = 'center';
    c.textBaseline = 'top';
    const xTicks = ticks(xAxis);
    const widest = Math.max(...xTicks.map((v) => c.measureText(xLabel(v)).width), font);
    const xEvery = Math.max(1, Math.ceil((xTicks.length * (widest + font)) / (right - left)));
    xTicks.forEach((v, k) => {
      c.beginPath();
      c.moveTo(Math.round(px(v)) + 0.5, top);
      c.lineTo(Math.round(px(v)) + 0.5, bottom);
      c.stroke();
      if (k % xEvery === 0) c.fillText(xLabel(v), px(v), bottom + font * 0.25);
    });
    c.fillText(xTitle, (left + right) / 2, bottom + font * 1.35);
    c.save();
    c.translate(x + font * 0.1, (top + bottom) / 2);
    c.rotate(-Math.PI / 2);
    c.fillText(yTitle, 0, 0);
    c.restore();
    c.strokeStyle = '#000';
    c.strokeRect(left + 0.5, top + 0.5, right - left, bottom - top);
    c.save();
    c.beginPath();
    c.rect(left, top, right - left, bottom - top);
    c.clip();
    c.lineJoin = 'round';
    c.lineCap = 'round';
    for (const line of lines) {
      c.strokeStyle = line.color;
      c.fillStyle = line.color;
      c.lineWidth = line.width;
      c.setLineDash(line.dash);
      // A round without a value breaks the line; a value between two gaps is a dot.
      let run = [];
      const flush = () => {
        if (run.length === 1) {
          c.beginPath();
          c.arc(px(run[0][0]), py(run[0][1]), line.width, 0, 2 * Math.PI);
          c.fill();
        } else if (run.length > 1) {
          c.beginPath();
          run.forEach(([a, b], k) => (k === 0 ? c.moveTo(px(a), py(b)) : c.lineTo(px(a), py(b))));
          c.stroke();
        }
        run = [];
      };
      for (let k = 0; k < line.x.length; ++k) {
        if (k > 0 && !joined && line.x[k] - line.x[k - 1] > step) flush();
        run.push([line.x[k], line.y[k]]);
      }
      flush();
      c.setLineDash([]);
    }
    c.restore();
  }

  // Sizes `canvas` for drawing at `ratio` device pixels a CSS pixel (0: its CSS size times the
  // device's pixel ratio; otherwise at the canvas's own size) and clears it to white. Returns the
  // context, scaled so that it draws in CSS pixels, and the size in those.
  function clearCanvas(canvas, ratio) {
    const scale = ratio || window.devicePixelRatio || 1;
    // The size shown inside the borders, to the fraction of a pixel: the layout may give a
    // canvas a fractional one.
    const style = getComputedStyle(canvas);
    const box = canvas.getBoundingClientRect();
    const shownWidth = box.width - parseFloat(style.borderLeftWidth) - parseFloat(style.borderRightWidth);
    const shownHeight = box.height - parseFloat(style.borderTopWidth) - parseFloat(style.borderBottomWidth);
    const width = ratio || !(shownWidth > 0) ? canvas.width : shownWidth;
    const height = ratio || !(shownHeight > 0) ? canvas.height : shownHeight;
    if (canvas.width !== Math.round(width * scale) || canvas.height !== Math.round(height * scale)) {
      canvas.width = Math.round(width * scale);
      canvas.height = Math.round(height * scale);
    }
    const c = canvas.getContext('2d');
    c.setTransform(scale, 0, 0, scale, 0, 0);
    c.fillStyle = '#fff';
    c.fillRect(0, 0, width, height);
    return { c, width, height };
  }

  // The group's line in a view: its surface colour, darkened where needed, and its dash.
  const groupLine = (palette, group, name, width) => ({
    color: readable(palette[group]), dash: dashes[group - 1], width, label: name,
  });

  // The lines of a measure panel: a group's in its colour, the others in the measures' styles.
  function measureLines(panel, palette, groupNames) {
    return panel.lines.map((line) => {
      const style = measureStyles[line.name];
      const base = style
        ? { color: style.color, dash: style.dash, width: 2.5, label: style.label }
        : groupLine(palette, line.group, groupNames[line.group] || line.name, 2);
      return { ...base, x: line.x, y: line.y };
    });
  }

  // The titles of the measure panels, as the page's choice of them names them.
  const measureNames = ['Giving', 'Payoffs', 'Standing'];

  // Draws `figure` on `canvas` at its CSS size: the counts above, then the measure panel
  // `measure` (an index of figure.measures, or 'all' for all three side by side, as a saved
  // figure has them). `caption`, when given, heads it (a saved figure says what it shows).
  // `colors`: the groups' colours of the surface. `ratio` 1 draws at the canvas's own size.
  function draw(canvas, figure, { caption = '', colors, measure = 0, ratio = 0 } = {}) {
    const { c, width, height } = clearCanvas(canvas, ratio);
    if (!figure) return;
    const palette = colors || figure.colors;
    const font = ratio ? Math.max(16, width / 60) : fontFor(width);
    canvas.dataset.fontPixels = String(font);
    let top = font * 0.4;
    if (caption) {
      c.fillStyle = '#000';
      c.font = `${font}px sans-serif`;
      c.textAlign = 'left';
      c.textBaseline = 'top';
      c.fillText(caption, font * 0.4, top, width - font * 0.8);
      top += font * 1.6;
    }
    const counts = figure.counts;
    const groupNames = Object.fromEntries(counts.groups.map((group) => [group.group, group.name]));
    const countLines = counts.groups.map((group) => ({
      ...groupLine(palette, group.group, group.name, 2.5), x: counts.rounds, y: group.values,
    }));
    const all = measure === 'all';
    const upper = (height - top) * (all ? 0.5 : 0.56);
    chart(c, { x: font * 0.3, y: top, w: width - font * 0.6, h: upper }, counts.title, counts.x,
      counts.y, 'round (0: after the set-up)', 'agents', countLines, font, { step: figure.step });
    top += upper;
    const panels = all ? figure.measures : [figure.measures[measure]];
    panels.forEach((panel, k) => {
      const w = width / panels.length;
      const box = { x: w * k + font * 0.3, y: top + font * 0.3, w: w - font * 0.6, h: height - top - font * 0.3 };
      chart(c, box, panel.title, panel.x, panel.y, 'round', panel.valueTitle,
        measureLines(panel, palette, groupNames), font, { step: figure.step });
    });
  }

  // A sweep of one setting: the mean final agents of each group and the share of runs each won,
  // against the setting's values (their positions, labelled, when they are no numbers), each
  // panel with its legend.
  function drawSweep(canvas, figure, { colors } = {}) {
    const { c, width, height } = clearCanvas(canvas, 0);
    const palette = colors || figure.colors;
    const font = fontFor(width);
    canvas.dataset.fontPixels = String(font);
    const panel = figure.panels[0];
    const categorical = figure.categorical === 1;
    const xs = categorical ? panel.x.map((_, k) => k) : panel.x;
    const label = categorical ? (v) => figure.xLabels[Math.round(v)] || '' : number;
    const lines = (series) => series.map((group) => ({
      ...groupLine(palette, group.group, group.name, 2.5), x: xs, y: group.values,
    }));
    const narrow = width < 700;
    const boxes = narrow
      ? [{ x: font * 0.3, y: font * 0.4, w: width - font * 0.6, h: height / 2 - font * 0.6 },
        { x: font * 0.3, y: height / 2 + font * 0.2, w: width - font * 0.6, h: height / 2 - font * 0.6 }]
      : [{ x: font * 0.3, y: font * 0.4, w: width / 2 - font * 0.6, h: height - font * 0.8 },
        { x: width / 2 + font * 0.3, y: font * 0.4, w: width / 2 - font * 0.6, h: height - font * 0.8 }];
    chart(c, boxes[0], 'Mean final agents per group', figure.x, figure.counts, figure.xName, 'agents at the end',
      lines(panel.counts), font, { xLabel: label, joined: true });
    chart(c, boxes[1], 'Share of runs won (%)', figure.x, figure.won, figure.xName, '% of runs won',
      lines(panel.won), font, { xLabel: label, joined: true });
  }

  // Runs won per group, as bars in the groups' colours of the views, each named below and
  // counted above.
  function drawRunsWon(canvas, won, runs, names, colors) {
    const { c, width, height } = clearCanvas(canvas, 0);
    const font = fontFor(width);
    canvas.dataset.fontPixels = String(font);
    c.font = `bold ${font}px sans-serif`;
    c.fillStyle = '#000';
    c.textBaseline = 'top';
    c.textAlign = 'left';
    c.fillText('Runs won per group (largest count at the end, ties included)', font * 0.4, font * 0.4, width - font * 0.8);
    const top = font * 2.6;
    const bottom = height - font * 3;
    const slot = (width - font * 0.8) / 9;
    c.font = `${font}px sans-serif`;
    c.textAlign = 'center';
    for (let g = 1; g <= 9; ++g) {
      const x = font * 0.4 + (g - 1) * slot;
      const bar = slot * 0.8;
      const h = runs > 0 ? Math.round(((bottom - top - font * 1.4) * won[g]) / runs) : 0;
      c.fillStyle = readable(colors[g]);
      c.fillRect(x, bottom - h, bar, h);
      c.strokeStyle = '#000';
      c.lineWidth = 1;
      c.strokeRect(x + 0.5, bottom - h + 0.5, bar - 1, Math.max(h - 1, 0));
      c.fillStyle = '#000';
      c.textBaseline = 'bottom';
      c.fillText(String(won[g]), x + bar / 2, bottom - h - 2);
      c.textBaseline = 'top';
      const [kind, amount] = names[g].split(' ');
      c.fillText(kind, x + bar / 2, bottom + 4, slot);
      if (amount) c.fillText(amount, x + bar / 2, bottom + 4 + font * 1.2, slot);
    }
    c.beginPath();
    c.moveTo(font * 0.4, bottom + 0.5);
    c.lineTo(width - font * 0.4, bottom + 0.5);
    c.stroke();
  }

  return { draw, drawSweep, drawRunsWon, clearCanvas, measureNames, fontFor };
})();
