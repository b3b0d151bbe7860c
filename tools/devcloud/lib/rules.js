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

// What a payment backend owns: a paid entitlement is taken from a client only when a
// COMPLETED payment result of that user backs it.
const PREMIUM_ITEMS = new Set(['premium_sub_monthly', 'premium_flash_sale']);
const FLASH_SALE_ITEM = 'premium_flash_sale';
const PREMIUM_DAYS = 30;
// Client and server clocks differ; an expiry a day past the paid period still passes.
const EXPIRY_SLACK_MS = 24 * 3600 * 1000;
const DAY_MS = 24 * 3600 * 1000;

const text = (v) => (v && typeof v.stringValue === 'string' ? v.stringValue : null);
const timeOf = (v) => (v && typeof v.timestampValue === 'string' ? Date.parse(v.timestampValue) : NaN);

// The COMPLETED payment results of `uid` (as `read` sees them: staged writes of the same
// commit win), each {path, id, fields}.
function completedPayments(store, read, uid) {
  const out = [];
  for (const d of store.list(`users/${uid}/payments`)) {
    const fields = read(d.path);
    if (fields && text(fields.status) === 'COMPLETED') out.push({ path: d.path, id: d.id, fields });
  }
  return out;
}

function hasCompletedPayment(store, read, uid, itemId) {
  return completedPayments(store, read, uid).some((p) => text(p.fields.item_id) === itemId);
}

// The latest time a premium payment of `uid` allows as expiry, or null without one.
function latestPremiumExpiry(store, read, uid) {
  let latest = null;
  for (const p of completedPayments(store, read, uid)) {
    if (!PREMIUM_ITEMS.has(text(p.fields.item_id))) continue;
    const paid = timeOf(p.fields.updatedAt);
    const until = (Number.isNaN(paid) ? Date.now() : paid) + PREMIUM_DAYS * DAY_MS + EXPIRY_SLACK_MS;
    if (latest === null || until > latest) latest = until;
  }
  return latest;
}

// Premium turned on, or an expiry moved, needs a premium payment that covers the expiry.
function refusePremiumWrite(store, read, uid, before, after) {
  const wasPremium = Boolean(before && before.isPremium && before.isPremium.booleanValue === true);
  const isPremium = Boolean(after.isPremium && after.isPremium.booleanValue === true);
  const oldExpiry = (before && before.premiumExpiry) || undefined;
  const newExpiry = after.premiumExpiry;
  const expiryMoved = newExpiry !== undefined && newExpiry.nullValue === undefined
    && !sameValue(oldExpiry, newExpiry);
  if (!(isPremium && !wasPremium) && !expiryMoved) return null;
  const allowed = latestPremiumExpiry(store, read, uid);
  if (allowed === null) return 'premium needs a completed premium payment';
  if (expiryMoved) {
    const expiry = timeOf(newExpiry);
    if (Number.isNaN(expiry) || expiry > allowed) return 'the premium expiry goes past the paid period';
  }
  return null;
}

// A purchase becomes complete only with a completed payment of that item.
function refusePurchaseWrite(store, read, uid, itemId, before, after) {
  if (!after || text(after.purchaseStatus) !== 'complete') return null;
  if (before && text(before.purchaseStatus) === 'complete') return null;
  return hasCompletedPayment(store, read, uid, itemId) ? null : 'a complete purchase needs a completed payment';
}

// Why a write is refused, or null when it is allowed. `before`/`after` are field maps
// (null for a missing or deleted document). `read(path)` gives a document's fields as the
// commit would leave them so far; `effects` collects the server's own writes that must go
// with this one ({path, fields}).
function refuseWrite(store, uid, segments, before, after, read = (p) => (store.get(p) ? store.get(p).fields : null),
  effects = []) {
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
      return refusePremiumWrite(store, read, uid, before, after);
    }
    if (sub === 'payments') return 'payment results are written by the server only';
    if (sub === 'purchases' && segments.length === 4) {
      return refusePurchaseWrite(store, read, uid, segments[3], before, after);
    }
    return null;
  }
  if (CATALOGUE.has(top)) {
    return EDITOR_ROLES.has(roleOf(store, uid)) ? null : 'the catalogue is written by dj and admin users only';
  }
  if (top === 'system_stats' && segments.length === 2 && segments[1] === 'premium_stats') {
    return refuseStatsWrite(before, after) || claimFlashSalePayment(store, read, uid, effects);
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

// Each subscriber counted stands for one completed flash-sale payment of the writer, which
// is marked on its result document so it counts once.
function claimFlashSalePayment(store, read, uid, effects) {
  const open = completedPayments(store, read, uid).find((p) => text(p.fields.item_id) === FLASH_SALE_ITEM
    && !(p.fields.subscriberCounted && p.fields.subscriberCounted.booleanValue === true));
  if (!open) return 'a subscriber is counted once per completed flash-sale payment';
  effects.push({ path: open.path, fields: { ...open.fields, subscriberCounted: { booleanValue: true } } });
  return null;
}

// The premium flag with no expiry (or a null one) or one still ahead of `now`.
function isPremiumUser(user, now) {
  if (!user || !user.isPremium || user.isPremium.booleanValue !== true) return false;
  const expiry = user.premiumExpiry;
  return !expiry || 'nullValue' in expiry || timeOf(expiry) > now;
}

// Whether `uid` may play a title of `price`: free (exactly 0; a negative price is not),
// premium with no expiry or one still ahead, or a completed purchase or payment of one of
// `itemIds`. The title's status plays no part: a premium title is paid content like any
// other. The client's access rule is the same (tests/app/providers/user/access_cases.json).
function mayPlay(store, uid, price, itemIds, now) {
  if (price === 0) return true;
  const read = (p) => (store.get(p) ? store.get(p).fields : null);
  const user = read(`users/${uid}`);
  if (isPremiumUser(user, now)) return true;
  for (const id of itemIds) {
    if (!id || id.includes('/')) continue;
    const purchase = read(`users/${uid}/purchases/${id}`);
    if (purchase && text(purchase.purchaseStatus) === 'complete') return true;
    if (hasCompletedPayment(store, read, uid, id)) return true;
  }
  return false;
}

module.exports = { canRead, refuseWrite, roleOf, mayPlay, EDITOR_ROLES, PREMIUM_ITEMS };
