'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { needsEmulator, startDevcloud, signUp } = require('./helpers');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const pathOf = (url) => { const u = new URL(url); return u.pathname + u.search; };

test('backend and object store', { skip: needsEmulator }, async (t) => {
  const dc = await startDevcloud(t, { settings: { paymentDelayMs: 300 } });
  const viewer = await signUp('viewer');
  const dj = await signUp('dj');
  await dc.admin('POST', `/users/${dj.uid}`, { role: 'dj' });
  const seeded = await dc.admin('POST', '/seed', { catalogue: { movies: 3, series: 1, collections: 1, seasonsPerSeries: 2, episodesPerSeason: 3 } });
  assert.equal(seeded.status, 200, JSON.stringify(seeded.json));
  const library = async (file) => {
    const zlib = require('zlib');
    const r = await dc.call('GET', `/file/korvane-public/library/${file}`, { raw: true });
    return JSON.parse(zlib.gunzipSync(r.bytes).toString('utf8'));
  };
  const [movie] = await library('movies.json.gz');
  const [series] = await library('series.json.gz');

  await t.test('backend calls need a valid bearer token', async () => {
    for (const route of ['/sign/movie', '/v1/payments/stk-push', '/v1/auth/b2-token']) {
      assert.equal((await dc.call('POST', route, { body: {} })).status, 401, route);
      assert.equal((await dc.call('POST', route, { body: {}, token: 'x.y.z' })).status, 401, route);
    }
  });

  await t.test('signed video URLs serve ranges until they expire or are expired on demand', async () => {
    // A real video for the movie, uploaded the way the upload screens do it.
    const bytes = crypto.randomBytes(5000);
    const token = (await dc.call('POST', '/v1/auth/b2-token', { token: dj.idToken, body: { fileName: movie.videoPath } })).json;
    const up = await dc.call('POST', pathOf(token.uploadUrl), {
      body: bytes, headers: { Authorization: token.uploadAuthToken, 'X-Bz-File-Name': encodeURIComponent(movie.videoPath),
        'Content-Type': 'video/mp4', 'X-Bz-Content-Sha1': 'do_not_verify' },
    });
    assert.equal(up.status, 200, JSON.stringify(up.json));

    const signed = await dc.call('POST', '/sign/movie', { token: viewer.idToken, body: { movieId: movie.id } });
    assert.equal(signed.status, 200);
    assert.equal(signed.json.expiresIn, 86400);
    const url = pathOf(signed.json.url);
    const part = await dc.call('GET', url, { raw: true, headers: { Range: 'bytes=100-199' } });
    assert.equal(part.status, 206);
    assert.equal(part.headers.get('content-range'), 'bytes 100-199/5000');
    assert.deepEqual(part.bytes, bytes.subarray(100, 200));
    assert.equal((await dc.call('GET', url.replace(/sig=[0-9a-f]{4}/, 'sig=0000'), { raw: true })).status, 401);
    assert.equal((await dc.call('GET', pathOf(signed.json.url).split('?')[0], { raw: true })).status, 401);

    await dc.admin('POST', '/signatures/expire', {});
    const expired = await dc.call('GET', url, { raw: true });
    assert.equal(expired.status, 403);
    const fresh = await dc.call('POST', '/sign/movie', { token: viewer.idToken, body: { movieId: movie.id } });
    assert.equal((await dc.call('GET', pathOf(fresh.json.url), { raw: true })).status, 200, 're-signing gives a working URL');

    await dc.admin('POST', '/settings', { signTtlSeconds: 1 });
    const short = await dc.call('POST', '/sign/movie', { token: viewer.idToken, body: { movieId: movie.id } });
    assert.equal(short.json.expiresIn, 1);
    await sleep(2100);
    assert.equal((await dc.call('GET', pathOf(short.json.url), { raw: true })).status, 403);
    await dc.admin('POST', '/settings', { signTtlSeconds: 86400 });
  });

  await t.test('a season signs as a play queue of its episodes in order', async () => {
    const zlib = require('zlib');
    const file = await dc.call('GET', `/file/korvane-public/library/seasons/${series.id}.json.gz`, { raw: true });
    const season = JSON.parse(zlib.gunzipSync(file.bytes)).seasons[1];
    // Bought, so every episode plays whatever the series costs.
    await dc.admin('POST', '/payments', { uid: viewer.uid, checkoutRequestId: 'ws_series', status: 'COMPLETED',
      fields: { item_id: series.id } });
    const r = await dc.call('POST', '/sign/series', { token: viewer.idToken, body: { seriesId: series.id, seasonId: season.id } });
    assert.equal(r.status, 200);
    assert.deepEqual(r.json.episodes.map((e) => e.episodeId), season.episodes.map((e) => e.id));
    assert.equal(r.json.url, r.json.episodes[0].url);
    const missing = await dc.call('POST', '/sign/movie', { token: viewer.idToken, body: { movieId: 'nope' } });
    assert.equal(missing.status, 404);
  });

  await t.test('upload: raw token, decoded file name, length and digest checked, single use', async () => {
    const key = 'posters/my file (1).jpg';
    const body = Buffer.from('jpeg bytes');
    const sha1 = crypto.createHash('sha1').update(body).digest('hex');
    const getToken = async (fileName = key) => (await dc.call('POST', '/v1/auth/b2-token', { token: dj.idToken, body: { fileName } })).json;
    const send = (tk, headers) => dc.call('POST', pathOf(tk.uploadUrl), { body, headers: {
      Authorization: tk.uploadAuthToken, 'X-Bz-File-Name': 'posters%2Fmy%20file%20(1).jpg', 'Content-Type': 'image/jpeg',
      'X-Bz-Content-Sha1': 'do_not_verify', ...headers } });

    const refused = (await dc.call('POST', '/v1/auth/b2-token', { token: viewer.idToken, body: { fileName: key } }));
    assert.equal(refused.status, 403, 'viewers get no upload token');
    for (const fileName of ['library/version.json', '../x', '/abs', 'a\\b', '']) {
      assert.equal((await dc.call('POST', '/v1/auth/b2-token', { token: dj.idToken, body: { fileName } })).status, 400, fileName);
    }
    const cases = [
      ['a scheme word before the token', (tk) => ({ Authorization: `Bearer ${tk.uploadAuthToken}` }), 401],
      ['a name other than the token\'s', () => ({ 'X-Bz-File-Name': 'posters%2Fother.jpg' }), 400],
      ['no content type', () => ({ 'Content-Type': '' }), 400],
      ['a wrong digest', () => ({ 'X-Bz-Content-Sha1': '0'.repeat(40) }), 400],
      ['no digest header', () => ({ 'X-Bz-Content-Sha1': '' }), 400],
    ];
    for (const [label, headers, status] of cases) {
      const tk = await getToken();
      const r = await send(tk, headers(tk));
      assert.equal(r.status, status, `${label}: ${JSON.stringify(r.json)}`);
    }
    const tk = await getToken();
    const ok = await send(tk, { 'X-Bz-Content-Sha1': sha1 });
    assert.equal(ok.status, 200, JSON.stringify(ok.json));
    assert.equal(ok.json.fileName, key);
    assert.equal(ok.json.contentLength, body.length);
    assert.match(ok.json.fileId, /^4_z/);
    assert.equal((await send(tk, {})).status, 401, 'a token works once');

    const stored = await dc.call('GET', '/file/korvane-public/posters/my%20file%20(1).jpg', { raw: true });
    assert.equal(stored.status, 200);
    assert.deepEqual(stored.bytes, body);
    assert.equal(stored.headers.get('content-type'), 'image/jpeg');
    const etag = stored.headers.get('etag');
    assert.equal((await dc.call('GET', '/file/korvane-public/posters/my%20file%20(1).jpg', { raw: true, headers: { 'If-None-Match': etag } })).status, 304);
    const log = (await dc.admin('GET', '/uploads')).json.uploads.find((u) => u.fileId === ok.json.fileId);
    assert.equal(log.rawFileName, 'posters%2Fmy%20file%20(1).jpg');
  });

  await t.test('an upload is taken back by its uploader only; an older version leaves the newer', async () => {
    const dj2 = await signUp('dj2');
    await dc.admin('POST', `/users/${dj2.uid}`, { role: 'dj' });
    const upload = async (key, bytes) => {
      const tk = (await dc.call('POST', '/v1/auth/b2-token', { token: dj.idToken, body: { fileName: key } })).json;
      const r = await dc.call('POST', pathOf(tk.uploadUrl), { body: bytes, headers: { Authorization: tk.uploadAuthToken,
        'X-Bz-File-Name': encodeURIComponent(key), 'Content-Type': 'video/mp4', 'X-Bz-Content-Sha1': 'do_not_verify' } });
      assert.equal(r.status, 200, JSON.stringify(r.json));
      return r.json.fileId;
    };
    const remove = (token, body) => dc.call('POST', '/v1/auth/b2-delete', { token, body });
    const stored = async () => (await dc.admin('GET', '/objects')).json.objects.map((o) => `${o.bucket}/${o.key}`);
    const key = 'videos/series/taken-back/s1/e1.mp4';
    const older = await upload(key, Buffer.from('first'));
    const newer = await upload(key, Buffer.from('second, longer'));
    assert.ok((await stored()).includes(`korvane-private/${key}`));

    const refusals = [
      ['no token', undefined, { fileName: key, fileId: newer }, 401],
      ['a viewer', viewer.idToken, { fileName: key, fileId: newer }, 403],
      ['another dj', dj2.idToken, { fileName: key, fileId: newer }, 403],
      ['no file id', dj.idToken, { fileName: key }, 400],
      ['a bad key', dj.idToken, { fileName: '../x', fileId: newer }, 400],
      ['an unknown version', dj.idToken, { fileName: key, fileId: '4_znope' }, 404],
    ];
    for (const [label, token, body, status] of refusals) {
      assert.equal((await remove(token, body)).status, status, label);
    }
    assert.equal((await remove(dj.idToken, { fileName: key, fileId: older })).status, 200);
    assert.ok((await stored()).includes(`korvane-private/${key}`), 'the newer version stays');
    const gone = await remove(dj.idToken, { fileName: key, fileId: newer });
    assert.equal(gone.status, 200);
    assert.deepEqual(gone.json, { fileName: key, fileId: newer });
    assert.ok(!(await stored()).includes(`korvane-private/${key}`));
    assert.equal((await remove(dj.idToken, { fileName: key, fileId: newer })).status, 404, 'once only');
    const log = (await dc.admin('GET', '/uploads')).json.uploads.filter((u) => u.fileName === key);
    assert.deepEqual(log.map((u) => u.deleted), [true, true]);
  });

  await t.test('an STK push answers at once and writes the payment result after its delay', async () => {
    const own = (id) => dc.doc(`users/${viewer.uid}/payments/${id}`, viewer.idToken);
    const push = (phone) => dc.call('POST', '/v1/payments/stk-push', { token: viewer.idToken,
      body: { phone, amount: 75.0, item_type: 'movie', item_id: movie.id, item_name: movie.title } });
    for (const body of [{ phone: '+254 700 000 000', amount: 5 }, { phone: '254700000000', amount: 0 }, { phone: '254700000000', amount: '5' }]) {
      const r = await dc.call('POST', '/v1/payments/stk-push', { token: viewer.idToken, body: { item_type: 'movie', item_id: 'x', item_name: 'y', ...body } });
      assert.equal(r.status, 400, JSON.stringify(body));
    }
    const good = await push('254712345678');
    const cancelled = await push('254700001032');
    assert.equal(good.status, 200);
    assert.match(good.json.CheckoutRequestID, /^ws_CO_/);
    assert.equal((await own(good.json.CheckoutRequestID)).status, 404, 'nothing is written before the delay');
    await sleep(700);
    const done = (await own(good.json.CheckoutRequestID)).json.fields;
    assert.deepEqual(done.status, { stringValue: 'COMPLETED' });
    assert.deepEqual(done.amount, { doubleValue: 75 });
    const failed = (await own(cancelled.json.CheckoutRequestID)).json.fields;
    assert.deepEqual(failed.status, { stringValue: 'FAILED' });
    assert.deepEqual(failed.errorCode, { integerValue: '1032' });
  });

  await t.test('faults fail or stall the next request of a route, then clear', async () => {
    await dc.admin('POST', '/faults', { path: '/sign/movie', status: 503 });
    const body = { movieId: movie.id };
    assert.equal((await dc.call('POST', '/sign/movie', { token: viewer.idToken, body })).status, 503);
    assert.equal((await dc.call('POST', '/sign/movie', { token: viewer.idToken, body })).status, 200);

    // "after": that many matching requests go through first. A waiting fault does not count
    // a request that another fault took.
    const sign = async () => (await dc.call('POST', '/sign/movie', { token: viewer.idToken, body })).status;
    await dc.admin('POST', '/faults', { path: '/sign/*', status: 502, after: 2, count: 2 });
    await dc.admin('POST', '/faults', { path: '/sign/movie', status: 504 });
    const seen = [];
    for (let i = 0; i < 6; ++i) seen.push(await sign());
    assert.deepEqual(seen, [504, 200, 200, 502, 502, 200]);
    for (const after of [-1, 1.5, '2']) {
      assert.equal((await dc.admin('POST', '/faults', { path: '/sign/movie', status: 503, after })).status, 400, `${after}`);
    }
    assert.deepEqual((await dc.admin('GET', '/faults')).json.faults, []);

    await dc.admin('POST', '/faults', { path: '/file/korvane-public/library/*', stallMs: 400 });
    const started = Date.now();
    assert.equal((await dc.call('GET', '/file/korvane-public/library/version.json')).status, 200);
    assert.ok(Date.now() - started >= 350);
    const counts = (await dc.admin('GET', '/requests?path=/file/korvane-public/library/version.json')).json.requests;
    assert.ok(counts.length >= 1);

    // A download that breaks off: the full length is announced, ten bytes come, the
    // connection closes; the next download is whole.
    const file = '/file/korvane-public/library/movies.json.gz';
    await dc.admin('POST', '/faults', { path: file, dropAfterBytes: 10 });
    const cut = await new Promise((resolve, reject) => {
      require('http').get(dc.url + file, (res) => {
        let got = 0;
        res.on('data', (b) => { got += b.length; });
        res.on('close', () => resolve({ got, length: Number(res.headers['content-length']) }));
      }).on('error', reject);
    });
    assert.equal(cut.got, 10);
    assert.ok(cut.length > 10, `${cut.length}`);
    const whole = await dc.call('GET', file, { raw: true });
    assert.equal(whole.bytes.length, cut.length);
  });

  await t.test('namespaces keep their data apart and reset alone', async () => {
    const rel = `users/${viewer.uid}/purchases/p1`;
    const docs = '/v1/projects/demo-korvane/databases/(default)/documents';
    const write = (ns) => dc.call('POST', `/ns/${ns}${docs}:commit`, { token: viewer.idToken, body: { writes: [{ update: {
      name: `projects/demo-korvane/databases/(default)/documents/${rel}`, fields: { ns: { stringValue: ns } } } }] } });
    assert.equal((await write('one')).status, 200);
    assert.equal((await dc.call('GET', `/ns/two${docs}/${rel}`, { token: viewer.idToken })).status, 404);
    assert.equal((await dc.call('GET', `/ns/two/file/korvane-public/library/version.json`)).status, 404);
    assert.equal((await dc.call('GET', `/ns/one${docs}/${rel}`, { token: viewer.idToken })).status, 200);
    await dc.call('POST', '/ns/one/__admin/reset', { body: {} });
    assert.equal((await dc.call('GET', `/ns/one${docs}/${rel}`, { token: viewer.idToken })).status, 404);
    assert.equal((await dc.call('GET', '/file/korvane-public/library/version.json')).status, 200, 'the default namespace keeps its files');
  });
});
