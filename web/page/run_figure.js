// The whole run as `run --plot` draws it: the group counts over every round so far above, the
// measures below, each chart with its axis numbers, and a legend of the groups by name. The
// figure (panels, lines, names, axis ranges and steps) comes from the module; this only places
// it on a canvas, at the device's pixel ratio so that it stays crisp on any screen.
'use strict';
const zantrelRunFigure = (() => {
  // The axis numbers as `%g` writes them.
  const number = (value) => String(Number(value.toPrecision(6)));

  function ticks(axis) {
    const values = [];
    const first = Math.ceil(axis.low / axis.step - 1e-9) * axis.step;
    for (let v = first; v <= axis.high + 1e-9 * axis.step; v += axis.step) values.push(v);
    return values;
  }

  // One chart: its title, the axes with their numbers and grid lines, then `lines` (each
  // {color, x, y, width}) clipped to the plot area.
  function chart(c, box, title, xAxis, yAxis, xTitle, yTitle, lines, font, xLabel = number) {
    const { x, y, w, h } = box;
    c.fillStyle = '#000';
    c.font = `bold ${font}px sans-serif`;
    c.textAlign = 'left';
    c.textBaseline = 'top';
    c.fillText(title, x, y, w);
    const left = x + font * 3.2;
    const top = y + font * 1.6;
    const right = x + w - font * 0.8;
    const bottom = y + h - font * 2.8;
    if (right <= left || bottom <= top) return;
    const px = (v) => left + ((v - xAxis.low) / (xAxis.high - xAxis.low || 1)) * (right - left);
    const py = (v) => bottom - ((v - yAxis.low) / (yAxis.high - yAxis.low || 1)) * (bottom - top);
    c.font = `${font * 0.85}px sans-serif`;
    c.lineWidth = 1;
    c.strokeStyle = '#ccc';
    c.fillStyle = '#000';
    c.textAlign = 'right';
    c.textBaseline = 'middle';
    for (const v of ticks(yAxis)) {
      c.beginPath();
      c.moveTo(left, Math.round(py(v)) + 0.5);
      c.lineTo(right, Math.round(py(v)) + 0.5);
      c.stroke();
      c.fillText(number(v), left - font * 0.3, py(v));
    }
    c.textAlign = 'center';
    c.textBaseline = 'top';
    for (const v of ticks(xAxis)) {
      c.beginPath();
      c.moveTo(Math.round(px(v)) + 0.5, top);
      c.lineTo(Math.round(px(v)) + 0.5, bottom);
      c.stroke();
      c.fillText(xLabel(v), px(v), bottom + font * 0.25);
    }
    c.fillText(xTitle, (left + right) / 2, bottom + font * 1.3);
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
      c.setLineDash(line.dash || []);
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
        if (k > 0 && !line.joined && line.x[k] !== line.x[k - 1] + 1) flush();
        run.push([line.x[k], line.y[k]]);
      }
      flush();
    }
    c.restore();
  }

  // Each group's own dash, so that lines are told apart without their colours too.
  const dashes = [[], [], [8, 3], [2, 3], [8, 3, 2, 3], [], [8, 3], [2, 3], [8, 3, 2, 3]];

  // Sizes `canvas` for drawing at `ratio` device pixels a CSS pixel (0: its CSS size times the
  // device's pixel ratio; otherwise at the canvas's own size) and clears it to white. Returns the
  // context, scaled so that it draws in CSS pixels, and the size in those.
  function clearCanvas(canvas, ratio) {
    const scale = ratio || window.devicePixelRatio || 1;
    const width = ratio ? canvas.width : canvas.clientWidth || canvas.width;
    const height = ratio ? canvas.height : canvas.clientHeight || canvas.height;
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

  // Draws `figure` on `canvas` at its CSS size; `caption`, when given, heads it (a saved figure
  // says what it shows). `colors` replaces the module's group colours (a colour-blind-safe set).
  // `ratio` 1 draws at the canvas's own size (a saved figure); by default at its CSS size times
  // the device's pixel ratio.
  function draw(canvas, figure, { caption = '', colors = null, ratio = 0 } = {}) {
    const { c, width, height } = clearCanvas(canvas, ratio);
    if (!figure) return;
    const palette = colors || figure.colors;
    // Lettering that grows with the view and the screen: at least 16 px on a projector.
    const screenSide = ratio ? 0 : Math.min(window.innerWidth, window.innerHeight) / 60;
    const font = Math.max(12, Math.min(20, Math.max(width / 45, screenSide)));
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
    // The legend: each group's line and name.
    c.font = `${font}px sans-serif`;
    c.textBaseline = 'middle';
    c.textAlign = 'left';
    let x = font * 0.4;
    let row = top + font * 0.6;
    for (const group of figure.counts.groups) {
      const label = group.name;
      const needed = font * 2.6 + c.measureText(label).width + font;
      if (x + needed > width && x > font) {
        x = font * 0.4;
        row += font * 1.4;
      }
      c.strokeStyle = palette[group.group];
      c.lineWidth = 3;
      c.setLineDash(dashes[group.group - 1]);
      c.beginPath();
      c.moveTo(x, row);
      c.lineTo(x + font * 2, row);
      c.stroke();
      c.setLineDash([]);
      c.fillStyle = '#000';
      c.fillText(label, x + font * 2.4, row);
      x += needed;
    }
    top = row + font;
    const counts = figure.counts;
    const countLines = counts.groups.map((group) => ({
      color: palette[group.group], x: counts.rounds, y: group.values, width: 2.5,
      dash: dashes[group.group - 1],
    }));
    const narrow = width < 700;
    const upper = narrow ? (height - top) * 0.34 : (height - top) * 0.52;
    chart(c, { x: font * 0.3, y: top, w: width - font * 0.6, h: upper }, counts.title, counts.x,
      counts.y, 'round (0: after the set-up)', 'agents', countLines, font);
    top += upper;
    const panels = figure.measures;
    const rest = height - top;
    panels.forEach((panel, k) => {
      const box = narrow
        ? { x: font * 0.3, y: top + (rest / panels.length) * k, w: width - font * 0.6, h: rest / panels.length }
        : { x: (width / panels.length) * k + font * 0.3, y: top, w: width / panels.length - font * 0.6, h: rest };
      const lines = panel.lines.map((line) => ({
        color: line.group > 0 ? palette[line.group] : '#000', x: line.x, y: line.y, width: 1.5,
      }));
      chart(c, box, panel.title, panel.x, panel.y, 'round', panel.valueTitle, lines, font * 0.85);
    });
  }

  // A sweep of one setting: the mean final agents of each group and the share of runs each won,
  // against the setting's values (their positions, labelled, when they are no numbers).
  function drawSweep(canvas, figure, { colors = null } = {}) {
    const { c, width, height } = clearCanvas(canvas, 0);
    const palette = colors || figure.colors;
    const font = Math.max(12, Math.min(18, width / 50));
    const panel = figure.panels[0];
    const categorical = figure.categorical === 1;
    const xs = categorical ? panel.x.map((_, k) => k) : panel.x;
    const xAxis = figure.x;
    const label = categorical ? (v) => figure.xLabels[Math.round(v)] || '' : number;
    const lines = (series) => series.map((group) => ({
      color: palette[group.group], x: xs, y: group.values, width: 2.5, dash: dashes[group.group - 1], joined: true,
    }));
    const half = width / 2;
    chart(c, { x: font * 0.3, y: font * 0.4, w: half - font * 0.6, h: height - font * 0.8 },
      'Mean final agents per group', xAxis, figure.counts, figure.xName, 'agents at the end', lines(panel.counts), font, label);
    chart(c, { x: half + font * 0.3, y: font * 0.4, w: half - font * 0.6, h: height - font * 0.8 },
      'Share of runs won (%)', xAxis, figure.won, figure.xName, '% of runs won', lines(panel.won), font, label);
  }

  return { draw, drawSweep };
})();
