// Runs of "Many runs", one at a time as the page hands them out: each comes back as the bytes
// of its outcome, which the page adds in the order of the seeds.
'use strict';
importScripts('zantrel.js');

const ready = createZantrel();

onmessage = async (event) => {
  const zantrel = await ready;
  const { job, pairs, seed } = event.data;
  try {
    const bytes = zantrel.outcomeOf(pairs, seed);
    postMessage({ type: 'outcome', job, bytes: bytes.buffer }, [bytes.buffer]);
  } catch (error) {
    postMessage({ type: 'failed', job, message: String(error && error.message ? error.message : error) });
  }
};
