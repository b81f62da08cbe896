// What the Node fuzzers share: their options and a small seeded generator (mulberry32), so that
// a seed repeats a fuzzer's inputs.
'use strict';

// The number after `name` in `args`, or `fallback`.
function option(args, name, fallback) {
  const k = args.indexOf(name);
  return k >= 0 ? Number(args[k + 1]) : fallback;
}

// {random: a number in [0, 1), pick: an element of a list}, from `seed`.
function generator(seed) {
  let state = seed >>> 0;
  const random = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return { random, pick: (list) => list[Math.floor(random() * list.length)] };
}

module.exports = { option, generator };
