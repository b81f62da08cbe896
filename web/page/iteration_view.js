// One iteration of the run, for a teacher to explain: the 100 agents as the map places them, in
// their groups' colours with their variants, the levels at which each stands after the
// iteration, and for one agent (chosen by a click, a tap or the arrow keys) arrows to the agents
// it gave to and from those that gave to it, with the agents it could give to marked. The same in
// words below, for everyone. The iteration comes from the module (PageSession::IterationJson).
'use strict';
// eslint-disable-next-line no-unused-vars
function zantrelIterationView(canvas, words, { groupName }) {
  const { readable, contrast } = zantrelColours;
  let shown = null; // the last iteration
  let colors = null;
  let selected = 1;
  let chosenByHand = false;

  const cellOf = (agent) => ({ row: Math.floor((agent - 1) / 10), column: (agent - 1) % 10 });
  const amountText = (value) => (Math.round(value * 100) / 100).toFixed(value % 1 === 0 ? 1 : 2);
  const lettersOn = (color) => (contrast(color, '#000000') >= contrast(color, '#ffffff') ? '#000000' : '#ffffff');

  // Whom agent `a` could give to in this iteration, by what the iteration before left: its
  // group's test of the others, in words, and the agents passing it (null when every other
  // agent does or the iteration is a round's first).
  function eligible(it, a) {
    const group = it.group[a - 1];
    const variant = it.variant[a - 1];
    if (group === 1) return { words: 'NonCoop gives nothing', agents: null };
    if (it.iteration === 1) {
      return { words: "in a round's first iteration every giver gives to others drawn at random", agents: null };
    }
    const level = variant - 1;
    const amount = amountText(level * 2.5);
    if (level === 0) return { words: 'its variant 1 gives to any other agents', agents: null };
    const by = it.chosenBy;
    const test = group <= 5
      ? (b) => by.given[b - 1] >= level * 2.5
      : (b) => by.standing[b - 1] >= level;
    const text = group <= 5
      ? `its variant ${variant} gives to agents that gave at least ${amount} in the iteration before`
      : `its variant ${variant} gives to agents that stood at level ${level} or higher after the iteration before (they gave at least ${amount}, to agents that gave enough themselves)`;
    if (!by) return { words: text, agents: null };
    const agents = [];
    for (let b = 1; b <= it.group.length; ++b) if (b !== a && test(b)) agents.push(b);
    return { words: text, agents };
  }

  function describe(it) {
    if (!it || !it.drawn) return 'The view of an iteration shows the window\'s 100 agents only.';
    if (!it.played) return 'No iteration has been played yet: press Step iteration (I) to play one and see its gifts.';
    const a = selected;
    const { row, column } = cellOf(a);
    const to = it.to[a - 1];
    const from = [];
    it.to.forEach((receivers, giver) => { if (receivers.includes(a)) from.push(giver + 1); });
    const pool = eligible(it, a);
    const parts = [`Round ${it.round}, iteration ${it.iteration}. Agent ${a} (row ${row + 1}, column ${column + 1}) plays ` +
      `${groupName(it.group[a - 1])}, variant ${it.variant[a - 1]}: ${pool.words}` +
      `${pool.agents ? ` (${pool.agents.length} agents, marked with a ring)` : ''}.`];
    parts.push(to.length > 0
      ? `It gave ${amountText(it.gift[a - 1])} to each of ${to.length} agents: ${to.join(', ')} (${amountText(it.given[a - 1])} in all).`
      : 'It gave nothing.');
    parts.push(from.length > 0 ? `${from.length} agent${from.length === 1 ? '' : 's'} gave to it: ${from.join(', ')}.` : 'No agent gave to it.');
    const level = it.standing[a - 1];
    parts.push(level > 0 ? `After this iteration it stands at level ${level}.` : 'After this iteration it has no standing.');
    const givers = it.to.filter((r) => r.length > 0).length;
    const gifts = it.to.reduce((sum, r) => sum + r.length, 0);
    const levels = [1, 2, 3, 4].map((l) => `level ${l}: ${it.standing.filter((s) => s >= l).length}`);
    parts.push(`In all, ${givers} agents made ${gifts} gifts; agents standing at ${levels.join(', ')}.`);
    return parts.join(' ');
  }

  function arrow(c, from, to, cell, dashed) {
    const angle = Math.atan2(to.y - from.y, to.x - from.x);
    const head = cell * 0.28;
    const end = { x: to.x - Math.cos(angle) * cell * 0.3, y: to.y - Math.sin(angle) * cell * 0.3 };
    const start = { x: from.x + Math.cos(angle) * cell * 0.3, y: from.y + Math.sin(angle) * cell * 0.3 };
    for (const [color, width] of [['#ffffff', 6], ['#000000', 2.5]]) {
      c.strokeStyle = color;
      c.fillStyle = color;
      c.lineWidth = width;
      c.setLineDash(dashed && color === '#000000' ? [7, 5] : []);
      c.beginPath();
      c.moveTo(start.x, start.y);
      c.lineTo(end.x, end.y);
      c.stroke();
      c.setLineDash([]);
      c.beginPath();
      c.moveTo(end.x, end.y);
      c.lineTo(end.x - head * Math.cos(angle - 0.45), end.y - head * Math.sin(angle - 0.45));
      c.lineTo(end.x - head * Math.cos(angle + 0.45), end.y - head * Math.sin(angle + 0.45));
      c.closePath();
      if (color === '#000000') c.fill(); else c.stroke();
    }
  }

  function draw() {
    const { c, width, height } = zantrelRunFigure.clearCanvas(canvas, 0);
    const font = zantrelRunFigure.fontFor(width);
    canvas.dataset.fontPixels = String(font);
    words.textContent = describe(shown);
    const it = shown;
    if (!it || !it.drawn || !it.played || !colors) {
      c.fillStyle = '#000';
      c.font = `${font}px sans-serif`;
      c.textBaseline = 'top';
      c.fillText(!it || !it.drawn ? 'Only the window\'s 100 agents are shown.' : 'Step an iteration (I) to see its gifts.', font * 0.5, font * 0.5, width - font);
      return;
    }
    const groups = [...new Set(it.group)].sort((a, b) => a - b);
    const key = keyLayout(c, groups, width, font);
    const side = Math.min(width, height - key.height) - font;
    const cell = side / 10;
    const x0 = (width - side) / 2;
    const y0 = font * 0.5;
    Object.assign(canvas.dataset, { side: String(side), left: String(x0), top: String(y0) });
    const center = (agent) => {
      const { row, column } = cellOf(agent);
      return { x: x0 + (column + 0.5) * cell, y: y0 + (row + 0.5) * cell };
    };
    const pool = eligible(it, selected).agents;
    c.textBaseline = 'top';
    c.textAlign = 'left';
    for (let a = 1; a <= it.group.length; ++a) {
      const { row, column } = cellOf(a);
      const x = x0 + column * cell;
      const y = y0 + row * cell;
      const fill = readable(colors[it.group[a - 1]]);
      c.fillStyle = fill;
      c.fillRect(x, y, cell, cell);
      c.strokeStyle = '#000';
      c.lineWidth = 1;
      c.strokeRect(x + 0.5, y + 0.5, cell - 1, cell - 1);
      c.fillStyle = lettersOn(fill);
      c.font = `bold ${Math.max(font, cell * 0.32)}px sans-serif`;
      c.fillText(String(it.variant[a - 1]), x + cell * 0.1, y + cell * 0.06);
      // Standing: one square per level, along the cell's foot.
      const pip = cell * 0.14;
      for (let l = 0; l < it.standing[a - 1]; ++l) {
        c.fillStyle = '#000';
        c.fillRect(x + cell * 0.1 + l * pip * 1.5, y + cell - pip * 1.7, pip, pip);
        c.strokeStyle = '#fff';
        c.strokeRect(x + cell * 0.1 + l * pip * 1.5, y + cell - pip * 1.7, pip, pip);
      }
      if (pool && pool.includes(a)) {
        c.beginPath();
        c.arc(x + cell * 0.72, y + cell * 0.3, cell * 0.12, 0, 2 * Math.PI);
        c.fillStyle = '#fff';
        c.fill();
        c.strokeStyle = '#000';
        c.lineWidth = 2;
        c.stroke();
      }
    }
    const { row, column } = cellOf(selected);
    c.strokeStyle = '#000';
    c.lineWidth = 4;
    c.strokeRect(x0 + column * cell + 2, y0 + row * cell + 2, cell - 4, cell - 4);
    c.strokeStyle = '#ff8c00';
    c.lineWidth = 2;
    c.strokeRect(x0 + column * cell + 5, y0 + row * cell + 5, cell - 10, cell - 10);
    it.to.forEach((receivers, giver) => {
      if (receivers.includes(selected)) arrow(c, center(giver + 1), center(selected), cell, true);
    });
    for (const receiver of it.to[selected - 1]) arrow(c, center(selected), center(receiver), cell, false);
    // The key, under the grid: the marks, then each group's colour beside its name.
    c.font = `${font}px sans-serif`;
    c.fillStyle = '#000';
    c.textBaseline = 'middle';
    c.textAlign = 'left';
    const keyTop = y0 + side + font * 0.3;
    c.fillText('→ gave to   ⇢ gave to it   ○ could give to   ■ a level of standing', font * 0.5, keyTop + font * 0.7, width - font);
    for (const { group, x, y } of key.places) {
      const fill = readable(colors[group]);
      c.fillStyle = fill;
      c.fillRect(x, keyTop + y, font, font);
      c.strokeStyle = '#000';
      c.lineWidth = 1;
      c.strokeRect(x + 0.5, keyTop + y + 0.5, font - 1, font - 1);
      c.fillStyle = '#000';
      c.fillText(groupName(group), x + font * 1.3, keyTop + y + font / 2);
    }
  }

  // Where the key's groups go, in rows under its line of marks, and the key's height.
  function keyLayout(c, groups, width, font) {
    c.font = `${font}px sans-serif`;
    const places = [];
    let x = font * 0.5;
    let y = font * 1.6;
    for (const group of groups) {
      const needed = font * 1.3 + c.measureText(groupName(group)).width + font;
      if (x + needed > width && x > font) {
        x = font * 0.5;
        y += font * 1.4;
      }
      places.push({ group, x, y });
      x += needed;
    }
    return { places, height: y + font * 1.6 };
  }

  function select(agent) {
    if (!shown || !shown.played) return;
    selected = Math.max(1, Math.min(shown.group.length, agent));
    chosenByHand = true;
    draw();
  }

  // The agent under a click or a tap, by the grid's place as the view last drew it (inside the
  // canvas's border, as the drawing is).
  canvas.addEventListener('click', (event) => {
    if (!shown || !shown.played) return;
    const rect = canvas.getBoundingClientRect();
    const style = getComputedStyle(canvas);
    const x = event.clientX - rect.left - parseFloat(style.borderLeftWidth);
    const y = event.clientY - rect.top - parseFloat(style.borderTopWidth);
    const side = Number(canvas.dataset.side);
    const left = Number(canvas.dataset.left);
    const top = Number(canvas.dataset.top);
    const column = Math.floor(((x - left) / side) * 10);
    const row = Math.floor(((y - top) / side) * 10);
    if (row >= 0 && row < 10 && column >= 0 && column < 10) select(row * 10 + column + 1);
  });
  canvas.addEventListener('keydown', (event) => {
    const moves = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -10, ArrowDown: 10 };
    if (!(event.key in moves)) return;
    event.preventDefault();
    event.stopPropagation();
    select(selected + moves[event.key]);
  });

  return {
    show(iteration, palette) {
      shown = iteration;
      colors = palette;
      // Until one is chosen, the first agent that gave in the iteration: there is more to see.
      if (!chosenByHand && shown && shown.played) {
        const giver = shown.to.findIndex((receivers) => receivers.length > 0);
        if (giver >= 0) selected = giver + 1;
      }
      draw();
    },
    redraw: draw,
    select,
    selected: () => selected,
  };
}
