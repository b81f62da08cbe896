// A small sweep of the page, one run after another: its progress as it goes, then the study CSV
// that `zantrel-cli sweep --output` writes, its table and its figure. The page stops it by ending
// this worker.
'use strict';
importScripts('zantrel.js');

const ready = createZantrel();

onmessage = async (event) => {
  const zantrel = await ready;
  const { pairs, vary, runs, seed } = event.data;
  const message = zantrel.sweepMessage(pairs, vary, runs, seed);
  if (message) {
    postMessage({ type: 'failed', message });
    return;
  }
  const sweep = new zantrel.PageSweep(pairs, vary, runs, seed);
  try {
    const jobs = sweep.jobs();
    sweep.run((done) => postMessage({ type: 'progress', done, jobs }));
    postMessage({ type: 'done', csv: sweep.csv(), table: sweep.table(), figure: sweep.figure() });
  } catch (error) {
    postMessage({ type: 'failed', message: String(error && error.message ? error.message : error) });
  } finally {
    sweep.delete();
  }
};
