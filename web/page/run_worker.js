// The run on the page, off the page's thread: the page stays responsive and ends a run at once.
// The worker keeps the run and plays it at the page's pace (as fast as it goes, slowed down to
// a round a second, paused, a round or an iteration at a time, whole rounds only where motion is
// to be reduced), so a run paused or slowed is the same run, computed once. What was drawn since
// the last frame goes to the page when the page has shown the one before, so frames never queue
// up; the CSV (a Blob) and the summary at the end, or where the page ended the run.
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
  wholeRounds: false, // slowed, a whole round at a time (motion reduced)
  view: { scale: 1, colourBlind: false },
  frameWanted: true,
  iterationWanted: false, // the page shows the view of the last iteration
  scheduled: false,
  due: 0, // iterations (or rounds) due when slowed, with their fraction
  last: 0,
  figureRound: -1, // the round the page's whole-run view was last sent for
  figureMs: 250, // at full speed, the time between two whole-run views
  frameAt: 0,
  figureAt: 0,
  iterationAt: 0,
};

// A slice of work as fast as it goes lasts this long before the worker looks at its messages.
const sliceMs = 12;
// Iterations between two looks at the clock.
const chunk = 30;
// As fast as it goes, the surface is sent some 20 times a second and the whole-run view 4 times
// (less often for a long run, whose view takes longer to make): enough to watch, and every frame
// drawn is time a loaded machine takes from the run. Slowed, paused or stepped, every change is
// sent (at most once per frame the page draws).
const frameMs = 50;
const figureMs = 250;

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

const fullSpeed = () => state.mode === 'run' && state.roundMs === 0;

// What the page shows of the run now: the surface's new pixels, the counters, the counts and,
// when a round has ended since, the whole-run view; the last iteration when the page shows it.
function sendFrame() {
  const { session } = state;
  // The surface is drawn for the window's 100 agents only.
  const frame = session.drawn() ? session.frame() : { size: 0, rects: new Int32Array(0), pixels: new Uint8Array(0) };
  const completed = session.roundsCompleted();
  const extra = {
    frame,
    round: session.round(),
    iteration: session.iteration(),
    counts: session.counts(),
  };
  const fast = fullSpeed() && !session.ended();
  const now = performance.now();
  if (completed !== state.figureRound && (!fast || now - state.figureAt >= state.figureMs)) {
    extra.figure = session.figure();
    const took = performance.now() - now;
    state.figureAt = performance.now();
    state.figureMs = Math.max(figureMs, 10 * took);
    state.figureRound = completed;
  }
  if (state.iterationWanted && (!fast || now - state.iterationAt >= 100)) {
    extra.iterationView = session.iterationView();
    state.iterationAt = now;
  }
  state.frameAt = performance.now();
  post('frame', extra, [frame.rects.buffer, frame.pixels.buffer]);
  state.frameWanted = false;
}

async function finish() {
  const { session } = state;
  const run = state.run;
  try {
    state.frameWanted = true;
    sendFrame();
    const bytes = session.closeCsv();
    if (bytes < 0) throw new Error(state.zantrel.csvRefused());
    const blob = await state.csv.finish(bytes);
    if (run === state.run) {
      post('done', { csv: blob, summary: session.summary(), drawn: session.drawn(), endedEarly: session.endedEarly() });
    }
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
    // Slowed: what the time since the last slice is worth, one round per roundMs, in iterations
    // or, with motion reduced, in whole rounds.
    const perRound = state.wholeRounds ? 1 : state.iterations;
    state.due += ((now - state.last) * perRound) / state.roundMs;
    state.last = now;
    const whole = Math.floor(state.due);
    if (whole > 0) {
      state.due -= whole;
      for (let left = whole; left > 0 && !session.ended();) {
        const played = state.wholeRounds ? advance(state.iterations, true) : advance(left, false);
        if (played < 0) return;
        left -= state.wholeRounds ? 1 : played;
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
  state.figureMs = figureMs;
  state.frameWanted = true;
  state.view = data.view;
  try {
    const csv = state.csv;
    state.session = new state.zantrel.PageSession(data.pairs, data.seed, (view) => csv.add(view),
      data.view.scale, data.view.colourBlind);
  } catch (error) {
    fail(error);
    return;
  }
  state.iterations = data.iterations;
  setPace(data);
}

// The pace; a run that is watched closely (slowed, paused, stepped) keeps what its iterations'
// gifts were chosen by, for the view of an iteration.
function setPace(data) {
  state.mode = data.mode;
  state.roundMs = data.roundMs;
  state.wholeRounds = data.wholeRounds;
  state.last = performance.now();
  state.due = 0;
  if (!state.session || state.session.ended()) return;
  state.session.watchIterations(!fullSpeed());
  if (state.mode === 'run') {
    schedule(0);
  } else {
    state.frameWanted = true;
    sendFrame();
    post('paused', { summary: state.session.summary() });
  }
}

// One iteration, or the rest of the round going on (a whole round between two rounds).
function step(unit) {
  const { session } = state;
  if (!session || session.ended()) return;
  state.mode = 'pause';
  session.watchIterations(true);
  if (advance(unit === 'iteration' ? 1 : state.iterations, unit !== 'iteration') < 0) return;
  if (session.ended()) {
    finish();
    return;
  }
  state.frameWanted = true;
  sendFrame();
  post('paused', { summary: session.summary() });
}

// The page ended the run: it stops where it stands, and its CSV holds the rounds completed.
function end() {
  if (!state.session || state.session.ended()) return;
  state.session.end();
  finish();
}

// The surface drawn for another size or other colours.
function setView(view) {
  state.view = view;
  if (!state.session) return;
  state.session.setView(view.scale, view.colourBlind);
  state.frameWanted = true;
  sendFrame();
}

// The starting picture of the settings, and their round 0, before any run.
function preview(data) {
  let session = null;
  try {
    const { pairs, view } = data;
    const frame = state.zantrel.startingFrame(pairs, view.scale, view.colourBlind);
    session = new state.zantrel.PageSession(pairs, '0', () => true, view.scale, view.colourBlind);
    postMessage({ type: 'preview', preview: data.preview, frame, figure: session.figure(), counts: session.counts(),
      drawn: frame.drawn }, [frame.rects.buffer, frame.pixels.buffer]);
  } catch (error) {
    postMessage({ type: 'preview', preview: data.preview, failed: String(error && error.message ? error.message : error) });
  } finally {
    if (session) session.delete();
  }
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
    else if (data.type === 'end') end();
    else if (data.type === 'view') setView(data.view);
    else if (data.type === 'preview') preview(data);
    else if (data.type === 'frame-wanted') state.frameWanted = true;
    else if (data.type === 'iteration-wanted') {
      state.iterationWanted = data.wanted;
      if (data.wanted && state.session) {
        state.frameWanted = true;
        sendFrame();
      }
    } else if (data.type === 'picture' && state.session) {
      const frame = state.session.nativeFrame();
      post('picture', { frame }, [frame.rects.buffer, frame.pixels.buffer]);
    }
  });
};
