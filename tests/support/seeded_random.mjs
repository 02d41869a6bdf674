// A small seeded generator for the property tests: the same seed gives the
// same sequence, so that a failing run can be run again (mulberry32).
export function seededRandom(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    pick: (list) => list[Math.floor(next() * list.length)],
    // An amount from 0 up to `max`, in hundredths.
    amount: (max) => Math.floor(next() * max * 100) / 100,
  };
}
