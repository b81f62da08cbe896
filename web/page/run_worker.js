// One run of the model, off the page's thread: the page stays responsive and ends the run at
// once by ending this worker. Frames of the surface and the counters go to the page as the run
// draws them; the CSV (a Blob) and the summary at the end.
'use strict';
importScripts('text.js', 'zantrel.js');

// Called by the module while it runs: the surface's pixels (copied, since the module's memory
// stays here) and the counters.
self.zantrelShowFrame = (pixels, round, iteration, final) => {
  const copy = pixels.slice();
  postMessage({ type: 'frame', pixels: copy.buffer, round, iteration, final }, [copy.buffer]);
};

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

onmessage = async (event) => {
  const zantrel = await ready;
  const { pairs, seed } = event.data;
  try {
    const csv = csvCollector();
    const result = zantrel.run(pairs, seed, true, 40, (view) => csv.add(view));
    if (result.error) throw new Error(result.error);
    const blob = await csv.finish(result.csvBytes);
    postMessage({ type: 'done', csv: blob, summary: result.summary, drawn: result.drawn });
  } catch (error) {
    postMessage({ type: 'failed', message: String(error && error.message ? error.message : error) });
  }
};
