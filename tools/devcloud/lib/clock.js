'use strict';
// devcloud's server clock: the machine's time with microseconds, which each namespace may
// run at an offset (setting "clockOffsetMs"), so clients can be tried against a server
// whose clock differs from theirs.

// Date.now() has milliseconds only; the monotonic clock gives the microseconds. It is
// anchored to the wall clock and anchored again when the two drift apart by more than a
// couple of milliseconds (the wall clock was stepped).
const DRIFT_MICROS = 2000n;
let anchor = null;

function machineMicros() {
  const mono = process.hrtime.bigint() / 1000n;
  const wall = BigInt(Date.now()) * 1000n;
  if (anchor !== null) {
    const t = mono + anchor;
    if (t > wall - DRIFT_MICROS && t < wall + DRIFT_MICROS) return t;
  }
  anchor = wall - mono;
  return wall;
}

// The offset in milliseconds from a setting, an option or an environment variable's text.
function parseOffset(raw, what = 'clock offset') {
  const n = typeof raw === 'string' && raw.trim() !== '' ? Number(raw) : raw;
  if (!Number.isSafeInteger(n)) throw new Error(`${what} must be a whole number of milliseconds, got ${raw}`);
  return n;
}

class Clock {
  // `offsetMs` is read at every call, so a changed setting applies at once.
  constructor(offsetMs = () => 0) {
    this.offsetMs = offsetMs;
  }

  micros() { return machineMicros() + BigInt(this.offsetMs()) * 1000n; }

  ms() { return Number(this.micros() / 1000n); }

  date() { return new Date(this.ms()); }
}

module.exports = { Clock, machineMicros, parseOffset };
