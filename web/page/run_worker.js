// The run on the page, off the page's thread: the page stays responsive and ends the run at once
// by ending this worker. The worker keeps the run and plays it at the page's pace (as fast as it
// goes, slowed down to a round a second, paused, a round or an iteration at a time), so a run
// paused or slowed is the same run, computed once. What was drawn since the last frame goes to
// the page when the page has shown the one before, so frames never queue up; the CSV (a Blob)
// and the summary at the end.
'use strict';
importScripts('text.js', 'zantrel.js');

const ready = createZantrel();
ready.then(() => postMessage({ type: 'ready' }));

// The CSV as it leaves the module, kept as a Blob, which the browser may hold on disk: one string
// or one buffer would bound it by the page's memory. A chunk that cannot be kept fails the run.
function csvCollector() {
  let blob = new Blob([]);
  let parts = [];
  let pending = 0;
  let bytes = 0;
  return {
    add(view) {
      try {
        parts.push(view.slice());
        pending += view.length;
        bytes += view.length;
        if (pending >= 1 << 24) {
          blob = new Blob([blob, ...parts]);
          parts = [];
          pending = 0;
        }
        return true;
      } catch {
        return false;
      }
    },
    // The whole file, or an error: a Blob that the browser could not store has the size asked
    // for but cannot be read.
    async finish(expected) {
      blob = new Blob([blob, ...parts], { type: 'text/csv' });
      parts = [];
      if (bytes !== expected || blob.size !== expected) {
        throw new Error(`the run's CSV could not be kept whole: ${blob.size} of ${expected} bytes`);
      }
      try {
        if (expected > 0) await blob.slice(expected - 1).arrayBuffer();
      } catch (error) {
        throw new Error(`the run's CSV could not be kept whole: the browser did not store it (${error.message})`);
      }
      return blob;
    },
  };
}

const state = {
  zantrel: null,
  session: null,
  csv: null,
  run: 0, // the page's number of the run, so that it can drop messages of an earlier one
  mode: 'pause', // 'run' or 'pause'
  roundMs: 0, // a round's duration when slowed; 0: as fast as it goes
  frameWanted: true,
  scheduled: false,
  due: 0, // iterations due when slowed, with their fraction
  last: 0,
  figureRound: -1, // the round the page's whole-run view was last sent for
  frameAt: 0,
  figureAt: 0,
};

// A slice of work as fast as it goes lasts this long before the worker looks at its messages.
const sliceMs = 12;
// Iterations between two looks at the clock.
const chunk = 30;
// As fast as it goes, the surface is sent some 30 times a second and the whole-run view 10 times:
// the eye sees no more, and every frame is time the run does not get. Slowed, paused or
// stepped, every change is sent (at most once per frame the page draws).
const frameMs = 33;
const figureMs = 100;

// Runs `play` again as soon as the messages waiting have been handled.
const channel = new MessageChannel();
channel.port1.onmessage = () => guarded(play);
function schedule(delay) {
  if (state.scheduled) return;
  state.scheduled = true;
  if (delay > 0) setTimeout(() => channel.port2.postMessage(null), delay);
  else channel.port2.postMessage(null);
}

function post(type, extra, transfer = []) {
  postMessage({ type, run: state.run, ...extra }, transfer);
}

// What the page shows of the run now: the surface's new pixels, the counters, the counts and,
// when a round has ended since, the whole-run view.
function sendFrame() {
  const { session } = state;
  // The surface is drawn for the window's 100 agents only.
  const frame = session.drawn() ? session.frame() : { rects: new Int32Array(0), pixels: new Uint8Array(0) };
  const completed = session.roundsCompleted();
  const extra = {
    rects: frame.rects,
    pixels: frame.pixels,
    round: session.round(),
    iteration: session.iteration(),
    counts: session.counts(),
  };
  const fast = state.mode === 'run' && state.roundMs === 0 && !session.ended();
  if (completed !== state.figureRound && (!fast || performance.now() - state.figureAt >= figureMs)) {
    state.figureAt = performance.now();
    extra.figure = session.figure();
    state.figureRound = completed;
  }
  state.frameAt = performance.now();
  post('frame', extra, [frame.rects.buffer, frame.pixels.buffer]);
  state.frameWanted = false;
}

async function finish() {
  const { session } = state;
  const run = state.run;
  try {
    sendFrame();
    const bytes = session.closeCsv();
    if (bytes < 0) throw new Error(state.zantrel.csvRefused());
    const blob = await state.csv.finish(bytes);
    if (run === state.run) post('done', { csv: blob, summary: session.summary(), drawn: session.drawn() });
  } catch (error) {
    fail(error);
  }
}

function fail(error) {
  post('failed', { message: String(error && error.message ? error.message : error) });
  if (state.session) state.session.delete();
  state.session = null;
}

// Plays on; false when the browser would not keep the CSV, which ends the run.
function advance(iterations, toRoundEnd) {
  const played = state.session.advance(iterations, toRoundEnd);
  if (played < 0) fail(new Error(state.zantrel.csvRefused()));
  return played;
}

function play() {
  state.scheduled = false;
  const { session } = state;
  if (!session || session.ended() || state.mode !== 'run') return;
  const now = performance.now();
  if (state.roundMs === 0) {
    do {
      if (advance(chunk, false) < 0) return;
    } while (!session.ended() && performance.now() - now < sliceMs);
  } else {
    // Slowed: the iterations that the time since the last slice is worth, one round per roundMs.
    state.due += ((now - state.last) * state.iterations) / state.roundMs;
    state.last = now;
    const whole = Math.floor(state.due);
    if (whole > 0) {
      state.due -= whole;
      let left = whole;
      while (left > 0 && !session.ended()) {
        const played = advance(left, false);
        if (played < 0) return;
        left -= played;
      }
    }
  }
  if (session.ended()) {
    finish();
    return;
  }
  if (state.frameWanted && now - state.frameAt >= frameMs) sendFrame();
  schedule(state.roundMs === 0 ? 0 : 16);
}

function begin(data) {
  if (state.session) state.session.delete();
  state.session = null;
  state.run = data.run;
  state.csv = csvCollector();
  state.figureRound = -1;
  state.frameWanted = true;
  try {
    const csv = state.csv;
    state.session = new state.zantrel.PageSession(data.pairs, data.seed, (view) => csv.add(view));
  } catch (error) {
    fail(error);
    return;
  }
  state.iterations = data.iterations;
  setPace(data);
  sendFrame();
}

function setPace(data) {
  state.mode = data.mode;
  state.roundMs = data.roundMs;
  state.last = performance.now();
  state.due = 0;
  if (!state.session || state.session.ended()) return;
  if (state.mode === 'run') {
    schedule(0);
  } else {
    sendFrame();
    post('paused', { summary: state.session.summary() });
  }
}

// One iteration, or the rest of the round going on (a whole round between two rounds).
function step(unit) {
  const { session } = state;
  if (!session || session.ended()) return;
  state.mode = 'pause';
  if (advance(unit === 'iteration' ? 1 : state.iterations, unit !== 'iteration') < 0) return;
  if (session.ended()) {
    finish();
    return;
  }
  sendFrame();
  post('paused', { summary: session.summary() });
}

// Whatever goes wrong ends the run with a message on the page.
function guarded(act) {
  try {
    act();
  } catch (error) {
    fail(error);
  }
}

onmessage = async (event) => {
  state.zantrel = await ready;
  const data = event.data;
  guarded(() => {
    if (data.type === 'start') begin(data);
    else if (data.type === 'pace') setPace(data);
    else if (data.type === 'step') step(data.unit);
    else if (data.type === 'frame-wanted') state.frameWanted = true;
  });
};
