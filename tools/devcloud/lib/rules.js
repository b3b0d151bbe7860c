'use strict';
// Access rules of the document service. Paths are segment arrays relative to the
// database's documents root. A write is judged on the document as it would be after it.

const { compareValues, kindOf } = require('./values');

const CATALOGUE = new Set(['movies', 'series', 'seasons', 'episodes', 'posters']);
const EDITOR_ROLES = new Set(['dj', 'admin']);

// Server-owned fields of users/{uid} and their values on a new account.
const PROTECTED_USER_FIELDS = {
  role: { stringValue: 'viewer' },
  isBanned: { booleanValue: false },
  isActive: { booleanValue: true },
};

const sameValue = (a, b) => a !== undefined && b !== undefined && kindOf(a) === kindOf(b) && compareValues(a, b) === 0;

function roleOf(store, uid) {
  const doc = uid && store.get(`users/${uid}`);
  const role = doc && doc.fields.role;
  return role && typeof role.stringValue === 'string' ? role.stringValue : null;
}

// Whether `auth` (uid or null) may read the document or collection at `segments`.
function canRead(uid, segments) {
  if (!uid || segments.length === 0) return false;
  if (segments[0] === 'users') return segments.length >= 2 && segments[1] === uid;
  return CATALOGUE.has(segments[0]) || segments[0] === 'system_stats';
}

// Why a write is refused, or null when it is allowed. `before`/`after` are field maps
// (null for a missing or deleted document).
function refuseWrite(store, uid, segments, before, after) {
  if (!uid) return 'not signed in';
  const [top, owner, sub] = segments;
  if (top === 'users') {
    if (owner !== uid) return 'another user\'s data';
    if (segments.length === 2) {
      if (after === null) return 'user documents are deleted by the server only';
      // Missing fields read as the new-account values, so dropping a field changes nothing.
      for (const [field, initial] of Object.entries(PROTECTED_USER_FIELDS)) {
        const was = (before && before[field]) || initial;
        if (!sameValue(was, after[field] || initial)) return `field ${field} is set by the server only`;
      }
      return null;
    }
    if (sub === 'payments') return 'payment results are written by the server only';
    return null;
  }
  if (CATALOGUE.has(top)) {
    return EDITOR_ROLES.has(roleOf(store, uid)) ? null : 'the catalogue is written by dj and admin users only';
  }
  if (top === 'system_stats' && segments.length === 2 && segments[1] === 'premium_stats') {
    return refuseStatsWrite(before, after);
  }
  return 'no rule allows this write';
}

const STATS_DEFAULTS = { flash_sale_limit: { integerValue: '500' }, flash_sale_active: { booleanValue: true } };

// The flash-sale counters move by one subscriber per write; limit and state stay.
function refuseStatsWrite(before, after) {
  if (after === null) return 'the statistics are never deleted';
  const allowed = new Set(['total_subscribers', 'flash_sale_limit', 'flash_sale_active', 'updatedAt']);
  if (Object.keys(after).some((k) => !allowed.has(k))) return 'unknown statistics field';
  const total = after.total_subscribers;
  const old = before && before.total_subscribers;
  const oldTotal = old && old.integerValue !== undefined ? BigInt(old.integerValue) : 0n;
  if (!total || total.integerValue === undefined || BigInt(total.integerValue) !== oldTotal + 1n) {
    return 'total_subscribers must grow by one';
  }
  for (const [field, initial] of Object.entries(STATS_DEFAULTS)) {
    if (!sameValue((before && before[field]) || initial, after[field] || initial)) return `${field} is fixed`;
  }
  return null;
}

module.exports = { canRead, refuseWrite, roleOf, EDITOR_ROLES };
