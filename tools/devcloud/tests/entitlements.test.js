'use strict';
// What the payment backend owns: complete purchases, premium and the subscriber count are
// taken from a client only when a COMPLETED payment result of that user backs them, and paid
// titles are signed only for users with premium or a completed purchase.
const test = require('node:test');
const assert = require('node:assert/strict');
const { DOCS, needsEmulator, startDevcloud, signUp, name } = require('./helpers');

const str = (s) => ({ stringValue: s });
const int = (n) => ({ integerValue: String(n) });
const bool = (b) => ({ booleanValue: b });
const ts = (ms) => ({ timestampValue: new Date(ms).toISOString() });
const DAY = 24 * 3600 * 1000;

test('entitlements', { skip: needsEmulator }, async (t) => {
  const dc = await startDevcloud(t);
  const paid = async (u, id, itemId, status = 'COMPLETED') => {
    const r = await dc.admin('POST', '/payments', { uid: u.uid, checkoutRequestId: id, status, fields: { item_id: itemId } });
    assert.equal(r.status, 200, JSON.stringify(r.json));
  };
  const write = (u, rel, fields, mask) => dc.commit([{ update: { name: name(rel), fields },
    ...(mask ? { updateMask: { fieldPaths: mask } } : {}) }], u.idToken);
  const expectStatus = async (label, call, status) => {
    const r = await call();
    assert.equal(r.status, status, `${label}: ${JSON.stringify(r.json)}`);
  };

  await t.test('a purchase turns complete only with a completed payment of that item', async () => {
    const viewer = await signUp('buyer');
    const other = await signUp('other');
    const purchase = (u, item, status) => write(u, `users/${u.uid}/purchases/${item}`,
      { itemType: str('movie'), amount: { doubleValue: 75 }, purchaseStatus: str(status) });
    await expectStatus('no payment', () => purchase(viewer, 'mv1', 'complete'), 403);
    await expectStatus('a pending purchase', () => purchase(viewer, 'mv1', 'pending'), 200);
    await paid(viewer, 'ws_other_item', 'mv2');
    await paid(viewer, 'ws_failed', 'mv1', 'FAILED');
    await paid(other, 'ws_other_user', 'mv1');
    await expectStatus('payments of another item, failed or of another user', () => purchase(viewer, 'mv1', 'complete'), 403);
    await paid(viewer, 'ws_mv1', 'mv1');
    await expectStatus('a completed payment of the item', () => purchase(viewer, 'mv1', 'complete'), 200);
    await expectStatus('saved again', () => purchase(viewer, 'mv1', 'complete'), 200);
    await expectStatus('a season by its composite id', () => purchase(viewer, 'sr1:sn1', 'complete'), 403);
    await paid(viewer, 'ws_season', 'sr1:sn1');
    await expectStatus('a season paid for', () => purchase(viewer, 'sr1:sn1', 'complete'), 200);
  });

  await t.test('premium needs a premium payment that covers its expiry', async () => {
    const viewer = await signUp('premium');
    const rel = `users/${viewer.uid}`;
    await expectStatus('sign-up document', () => write(viewer, rel, { role: str('viewer'), isPremium: bool(false) }), 200);
    const premium = (days) => write(viewer, rel, { isPremium: bool(true), premiumExpiry: ts(Date.now() + days * DAY) },
      ['isPremium', 'premiumExpiry']);
    await expectStatus('no payment', () => premium(30), 403);
    await expectStatus('an expiry alone', () => write(viewer, rel, { premiumExpiry: ts(Date.now() + DAY) }, ['premiumExpiry']), 403);
    await paid(viewer, 'ws_movie', 'mv1');
    await expectStatus('a payment of a title', () => premium(30), 403);
    await paid(viewer, 'ws_monthly', 'premium_sub_monthly');
    await expectStatus('past the paid period', () => premium(40), 403);
    await expectStatus('the paid month', () => premium(30), 200);
    await expectStatus('an unchanged merge', () => write(viewer, rel, { displayName: str('V'), isPremium: bool(true) },
      ['displayName', 'isPremium']), 200);
    await expectStatus('giving premium up', () => write(viewer, rel, { isPremium: bool(false) }, ['isPremium']), 200);
  });

  await t.test('the subscriber count moves once per completed flash-sale payment', async () => {
    const viewer = await signUp('flash');
    const stats = 'system_stats/premium_stats';
    const bump = (to) => dc.commit([{ update: { name: name(stats), fields: {
      total_subscribers: int(to), flash_sale_limit: int(500), flash_sale_active: bool(true) } },
    updateTransforms: [{ fieldPath: 'updatedAt', setToServerValue: 'REQUEST_TIME' }] }], viewer.idToken);
    await expectStatus('no payment', () => bump(1), 403);
    await paid(viewer, 'ws_monthly', 'premium_sub_monthly');
    await expectStatus('a monthly payment', () => bump(1), 403);
    await paid(viewer, 'ws_flash1', 'premium_flash_sale');
    await expectStatus('one flash-sale payment', () => bump(1), 200);
    await expectStatus('the same payment again', () => bump(2), 403);
    const marked = await dc.doc(`users/${viewer.uid}/payments/ws_flash1`, viewer.idToken);
    assert.deepEqual(marked.json.fields.subscriberCounted, bool(true));
    await paid(viewer, 'ws_flash2', 'premium_flash_sale');
    await expectStatus('a second payment', () => bump(2), 200);
    assert.deepEqual((await dc.doc(stats, viewer.idToken)).json.fields.total_subscribers, int(2));
  });

  await t.test('paid titles are signed for premium or a completed purchase', async () => {
    const put = (rel, data) => dc.admin('PUT', `/documents/${rel}`, { data });
    await put('movies/mv_paid', { price: 50, videoPath: 'videos/movies/paid.mp4' });
    await put('movies/mv_free', { price: 0, videoPath: 'videos/movies/free.mp4' });
    await put('series/sr_paid', { id: 'sr_paid', price: 40 });
    await put('seasons/sn1', { seriesId: 'sr_paid', seasonNumber: 1 });
    await put('seasons/sn2', { seriesId: 'sr_paid', seasonNumber: 2 });
    for (const [id, season, n] of [['e1', 'sn1', 1], ['e2', 'sn1', 2], ['e3', 'sn2', 1]]) {
      await put(`episodes/${id}`, { seriesId: 'sr_paid', seasonId: season, episodeNumber: n, videoPath: `videos/series/${id}.mp4` });
    }
    await put('posters/cl_paid', { price: 80, movies: [{ movieId: 'cm1', videoPath: 'videos/collections/cm1.mp4' }] });

    const viewer = await signUp('signing');
    const sign = (route, body) => dc.call('POST', route, { token: viewer.idToken, body });
    const movie = (id) => sign('/sign/movie', { movieId: id });
    const season = (id) => sign('/sign/series', { seriesId: 'sr_paid', seasonId: id });
    const collection = () => sign('/sign/collection', { collectionId: 'cl_paid' });

    await expectStatus('a free movie', () => movie('mv_free'), 200);
    await expectStatus('a paid movie', () => movie('mv_paid'), 403);
    const preview = await season('sn1');
    assert.equal(preview.status, 200);
    assert.deepEqual(preview.json.episodes.map((e) => e.episodeId), ['e1'], 'only the free first episode');
    await expectStatus('a later season', () => season('sn2'), 403);
    await expectStatus('a paid collection', collection, 403);

    const user = `users/${viewer.uid}`;
    await put(user, { role: 'viewer', isPremium: true, premiumExpiry: { timestamp: new Date(Date.now() - DAY).toISOString() } });
    await expectStatus('premium that has run out', () => movie('mv_paid'), 403);
    await put(`${user}/purchases/mv_paid`, { purchaseStatus: 'complete' });
    await expectStatus('a complete purchase', () => movie('mv_paid'), 200);
    await paid(viewer, 'ws_collection', 'cl_paid');
    await expectStatus('a completed payment', collection, 200);
    await expectStatus('the series is still unpaid', () => season('sn2'), 403);
    await put(user, { role: 'viewer', isPremium: true, premiumExpiry: { timestamp: new Date(Date.now() + DAY).toISOString() } });
    const full = await season('sn1');
    assert.deepEqual(full.json.episodes.map((e) => e.episodeId), ['e1', 'e2'], 'premium plays the whole season');
    await expectStatus('premium plays every season', () => season('sn2'), 200);
  });
});
