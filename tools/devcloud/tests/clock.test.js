'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const v = require('../lib/values');
const { DOCS, needsEmulator, startDevcloud, signUp, name } = require('./helpers');

const int = (n) => ({ integerValue: String(n) });
const ts = (t) => ({ timestampValue: t });
const MINUTES_10 = 10 * 60 * 1000;
const msOf = (text) => Date.parse(text);
// Within a minute: the machine may be loaded, but never by minutes.
const near = (text, expectedMs, label) => {
  assert.ok(Math.abs(msOf(text) - expectedMs) < 60000, `${label}: ${text} is not near ${new Date(expectedMs).toISOString()}`);
};

test('server times', { skip: needsEmulator }, async (t) => {
  const dc = await startDevcloud(t);
  const user = await signUp('clock');
  const rel = (id) => `users/${user.uid}/media_metadata/${id}`;
  const stamp = (id, base = '') => dc.call('POST', `${base}${DOCS}:commit`, {
    token: user.idToken,
    body: {
      writes: [{
        update: { name: name(rel(id)), fields: { n: int(1) } },
        updateTransforms: [{ fieldPath: 'updatedAt', setToServerValue: 'REQUEST_TIME' }],
      }],
    },
  });
  const since = (value, base = '') => dc.call('POST', `${base}${DOCS}/users/${user.uid}:runQuery`, {
    token: user.idToken,
    body: {
      structuredQuery: {
        from: [{ collectionId: 'media_metadata' }],
        where: { fieldFilter: { field: { fieldPath: 'updatedAt' }, op: 'GREATER_THAN', value: ts(value) } },
      },
    },
  });

  await t.test('carry microseconds and rise strictly, in every place a time appears', async () => {
    const times = [];
    for (let i = 0; i < 20; i++) {
      const r = await stamp(`m${i}`);
      assert.equal(r.status, 200, JSON.stringify(r.json));
      const { commitTime, writeResults: [result] } = r.json;
      assert.match(commitTime, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6})?Z$/);
      assert.equal(result.updateTime, commitTime);
      assert.deepEqual(result.transformResults, [ts(commitTime)]);
      const doc = (await dc.doc(rel(`m${i}`), user.idToken)).json;
      assert.equal(doc.updateTime, commitTime);
      assert.deepEqual(doc.fields.updatedAt, ts(commitTime));
      times.push(commitTime);
    }
    for (let i = 1; i < times.length; i++) assert.equal(v.compareTimestamps(times[i - 1], times[i]), -1, times.join(' '));
    // A time on a whole millisecond prints 3 digits; twenty of them in a row do not happen.
    assert.ok(times.some((x) => /\.\d{6}Z$/.test(x)), times.join(' '));
    near(times[0], Date.now(), 'commit time');

    const [first] = (await since('2000-01-01T00:00:00Z')).json;
    assert.match(first.readTime, /\.\d{3,6}Z$/);
    assert.equal(v.compareTimestamps(first.readTime, times[times.length - 1]), 1);
  });

  await t.test('a time cut down to the millisecond still finds what changed within it', async () => {
    const { commitTime } = (await stamp('cut')).json;
    const cut = new Date(msOf(commitTime)).toISOString();
    const ids = async (value) => (await since(value)).json.filter((x) => x.document).map((x) => x.document.name.split('/').pop());
    if (v.compareTimestamps(cut, commitTime) < 0) assert.ok((await ids(cut)).includes('cut'), `${cut} < ${commitTime}`);
    assert.ok(!(await ids(commitTime)).includes('cut'));
  });

  await t.test('an offset moves every time the server gives, and setting it back turns the clock back', async () => {
    const ns = '/ns/clock-offset';
    const bad = [{ clockOffsetMs: 1.5 }, { clockOffsetMs: '5' }, { paymentDelayMs: -1 }, { unknown: 1 }];
    for (const body of bad) {
      assert.equal((await dc.call('POST', `${ns}/__admin/settings`, { body })).status, 400, JSON.stringify(body));
    }
    assert.equal((await dc.call('POST', `${ns}/__admin/settings`, { body: { clockOffsetMs: -MINUTES_10 } })).status, 200);

    const behind = Date.now() - MINUTES_10;
    const r = await stamp('off', ns);
    assert.equal(r.status, 200, JSON.stringify(r.json));
    near(r.json.commitTime, behind, 'commit time');
    near(r.json.writeResults[0].transformResults[0].timestampValue, behind, 'REQUEST_TIME');
    near(r.headers.get('date'), behind, 'Date header');
    const doc = (await dc.call('GET', `${ns}${DOCS}/${rel('off')}`, { token: user.idToken })).json;
    near(doc.createTime, behind, 'create time');
    const [found] = (await since('2000-01-01T00:00:00Z', ns)).json;
    near(found.readTime, behind, 'read time');
    // The backend's own writes follow the same clock.
    await dc.call('POST', `${ns}/__admin/payments`, { body: { uid: user.uid, checkoutRequestId: 'ws_1', status: 'COMPLETED' } });
    const payment = (await dc.call('GET', `${ns}/__admin/documents/users/${user.uid}/payments/ws_1`)).json;
    near(payment.data.updatedAt.timestamp, behind, 'payment time');
    // Other namespaces keep the machine's clock.
    near((await stamp('plain')).json.commitTime, Date.now(), 'default namespace');

    await dc.call('POST', `${ns}/__admin/settings`, { body: { clockOffsetMs: 0 } });
    const later = (await stamp('off', ns)).json.commitTime;
    near(later, Date.now(), 'after the offset is removed');
    await dc.call('POST', `${ns}/__admin/settings`, { body: { clockOffsetMs: -MINUTES_10 } });
    const back = (await stamp('off', ns)).json.commitTime;
    near(back, Date.now() - MINUTES_10, 'set back again');
    assert.equal(v.compareTimestamps(back, later), -1);
  });
});

test('DEVCLOUD_CLOCK_OFFSET_MS sets the clock of every namespace', { skip: needsEmulator }, async (t) => {
  assert.throws(() => require('../lib/app').createDevcloud({ env: { DEVCLOUD_CLOCK_OFFSET_MS: 'soon' } }), /DEVCLOUD_CLOCK_OFFSET_MS/);
  const dc = await startDevcloud(t, { env: { DEVCLOUD_CLOCK_OFFSET_MS: String(MINUTES_10) } });
  const user = await signUp('clockenv');
  for (const base of ['', '/ns/other']) {
    const r = await dc.call('POST', `${base}${DOCS}:commit`, {
      token: user.idToken, body: { writes: [{ update: { name: name(`users/${user.uid}/purchases/p`), fields: {} } }] },
    });
    assert.equal(r.status, 200, JSON.stringify(r.json));
    near(r.json.commitTime, Date.now() + MINUTES_10, `namespace "${base}"`);
    assert.equal((await dc.call('GET', `${base}/__admin/settings`)).json.clockOffsetMs, MINUTES_10);
  }
});
