'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { DOCS, needsEmulator, startDevcloud, signUp, name } = require('./helpers');

const str = (s) => ({ stringValue: s });
const int = (n) => ({ integerValue: String(n) });
const ts = (t) => ({ timestampValue: t });

test('document service', { skip: needsEmulator }, async (t) => {
  const dc = await startDevcloud(t);
  const alice = await signUp('alice');
  const bob = await signUp('bob');
  const userDoc = (u) => `users/${u.uid}`;

  await t.test('an update mask merges: listed fields set or removed, the rest kept', async () => {
    const rel = `${userDoc(alice)}/media_metadata/m1`;
    let r = await dc.commit([{ update: { name: name(rel), fields: { a: int(1), b: str('x'), nested: { mapValue: { fields: { p: int(1), q: int(2) } } } } } }], alice.idToken);
    assert.equal(r.status, 200, JSON.stringify(r.json));
    r = await dc.commit([{
      update: { name: name(rel), fields: { a: int(2), nested: { mapValue: { fields: { q: int(9) } } } } },
      updateMask: { fieldPaths: ['a', 'nested.q', 'gone'] },
    }], alice.idToken);
    assert.equal(r.status, 200);
    r = await dc.commit([{ update: { name: name(rel), fields: {} }, updateMask: { fieldPaths: ['b'] } }], alice.idToken);
    const doc = (await dc.doc(rel, alice.idToken)).json;
    assert.deepEqual(doc.fields, { a: int(2), nested: { mapValue: { fields: { p: int(1), q: int(9) } } } });
    assert.equal(doc.name, name(rel));
    assert.ok(doc.createTime <= doc.updateTime);
  });

  await t.test('transforms: server time, integer and double increments, with their results', async () => {
    const rel = `${userDoc(alice)}/purchases/p1`;
    await dc.commit([{ update: { name: name(rel), fields: { count: int(2), ratio: { doubleValue: 1.5 }, label: str('x') } } }], alice.idToken);
    const r = await dc.commit([{
      update: { name: name(rel), fields: {} }, updateMask: { fieldPaths: [] },
      updateTransforms: [
        { fieldPath: 'count', increment: int(1) },
        { fieldPath: 'ratio', increment: int(1) },
        { fieldPath: 'label', increment: int(5) },
        { fieldPath: 'fresh', increment: { doubleValue: 0.25 } },
        { fieldPath: 'updatedAt', setToServerValue: 'REQUEST_TIME' },
      ],
    }], alice.idToken);
    assert.equal(r.status, 200, JSON.stringify(r.json));
    const [result] = r.json.writeResults;
    assert.deepEqual(result.transformResults.slice(0, 4), [int(3), { doubleValue: 2.5 }, int(5), { doubleValue: 0.25 }]);
    assert.deepEqual(result.transformResults[4], ts(r.json.commitTime));
    assert.match(r.json.commitTime, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6})?Z$/);
    const doc = (await dc.doc(rel, alice.idToken)).json;
    assert.deepEqual(doc.fields.count, int(3));
    assert.deepEqual(doc.fields.updatedAt, ts(r.json.commitTime));
  });

  await t.test('preconditions fail the whole commit and write nothing', async () => {
    const missing = `${userDoc(alice)}/purchases/never`;
    const other = `${userDoc(alice)}/purchases/other`;
    let r = await dc.commit([
      { update: { name: name(other), fields: { x: int(1) } } },
      { update: { name: name(missing), fields: { lastLogin: int(1) } }, updateMask: { fieldPaths: ['lastLogin'] }, currentDocument: { exists: true } },
    ], alice.idToken);
    assert.equal(r.status, 404);
    assert.equal(r.json.error.status, 'NOT_FOUND');
    assert.equal((await dc.doc(other, alice.idToken)).status, 404, 'the first write of a failed commit stays out');
    assert.equal((await dc.doc(missing, alice.idToken)).status, 404);

    await dc.commit([{ update: { name: name(other), fields: { x: int(1) } } }], alice.idToken);
    r = await dc.commit([{ update: { name: name(other), fields: {} }, currentDocument: { exists: false } }], alice.idToken);
    assert.equal(r.status, 409);
    assert.equal(r.json.error.status, 'ALREADY_EXISTS');
    assert.deepEqual((await dc.doc(other, alice.idToken)).json.fields, { x: int(1) });
  });

  await t.test('create with a generated id, then list it in pages', async () => {
    const col = `${userDoc(bob)}/media_metadata`;
    const ids = [];
    for (let i = 0; i < 5; i++) {
      const r = await dc.call('POST', `${DOCS}/${col}`, { token: bob.idToken, body: { fields: { i: int(i) } } });
      assert.equal(r.status, 200, JSON.stringify(r.json));
      const id = r.json.name.split('/').pop();
      assert.match(id, /^[A-Za-z0-9]{20}$/);
      ids.push(id);
    }
    const seen = [];
    let token = '';
    let pages = 0;
    do {
      const r = await dc.call('GET', `${DOCS}/${col}?pageSize=2${token ? `&pageToken=${token}` : ''}`, { token: bob.idToken });
      assert.equal(r.status, 200);
      seen.push(...r.json.documents.map((d) => d.name.split('/').pop()));
      token = r.json.nextPageToken || '';
      pages++;
    } while (token);
    assert.equal(pages, 3);
    assert.deepEqual(seen, [...ids].sort());
    const empty = await dc.call('GET', `${DOCS}/${userDoc(bob)}/purchases`, { token: bob.idToken });
    assert.deepEqual(empty.json, {});
  });

  await t.test('runQuery: greater-than on a timestamp, equality, order and limit', async () => {
    const col = `${userDoc(bob)}/purchases`;
    const put = (id, fields) => dc.commit([{ update: { name: name(`${col}/${id}`), fields } }], bob.idToken);
    await put('old', { updatedAt: ts('2020-01-01T00:00:00Z'), kind: str('movie') });
    await put('new1', { updatedAt: ts('2024-03-01T10:00:00.000001Z'), kind: str('movie') });
    await put('new2', { updatedAt: ts('2024-02-01T00:00:00Z'), kind: str('series') });
    await put('text', { updatedAt: str('2025-01-01T00:00:00Z'), kind: str('movie') });
    await put('none', { kind: str('movie') });
    const query = (structuredQuery) => dc.call('POST', `${DOCS}/${userDoc(bob)}:runQuery`, { token: bob.idToken, body: { structuredQuery } });
    const since = {
      from: [{ collectionId: 'purchases' }],
      where: { fieldFilter: { field: { fieldPath: 'updatedAt' }, op: 'GREATER_THAN', value: ts('2023-12-31T21:00:00-03:00') } },
    };
    let r = await query(since);
    assert.equal(r.status, 200, JSON.stringify(r.json));
    assert.deepEqual(r.json.map((x) => x.document.name.split('/').pop()), ['new2', 'new1']);
    assert.ok(r.json.every((x) => typeof x.readTime === 'string'));

    r = await query({
      from: [{ collectionId: 'purchases' }],
      where: { compositeFilter: { op: 'AND', filters: [since.where, { fieldFilter: { field: { fieldPath: 'kind' }, op: 'EQUAL', value: str('movie') } }] } },
    });
    assert.deepEqual(r.json.map((x) => x.document.name.split('/').pop()), ['new1']);

    r = await query({ ...since, orderBy: [{ field: { fieldPath: 'updatedAt' }, direction: 'DESCENDING' }], limit: 1 });
    assert.deepEqual(r.json.map((x) => x.document.name.split('/').pop()), ['new1']);

    r = await query({ ...since, where: { fieldFilter: { ...since.where.fieldFilter, value: ts('2030-01-01T00:00:00Z') } } });
    assert.equal(r.json.length, 1);
    assert.deepEqual(Object.keys(r.json[0]), ['readTime']);
  });

  await t.test('a transaction aborts when a document it read changed, and commits on retry', async () => {
    const rel = 'system_stats/premium_stats';
    const begin = async (u) => (await dc.call('POST', `${DOCS}:beginTransaction`, { token: u.idToken, body: { options: { readWrite: {} } } })).json.transaction;
    const bump = (u, tx, from) => dc.commit([{
      update: { name: name(rel), fields: { total_subscribers: int(from + 1), flash_sale_limit: int(500), flash_sale_active: { booleanValue: true } } },
      updateTransforms: [{ fieldPath: 'updatedAt', setToServerValue: 'REQUEST_TIME' }],
    }], u.idToken, tx);

    // Each counted subscriber stands for a completed flash-sale payment of the writer.
    for (const [u, id] of [[alice, 'ws_a1'], [bob, 'ws_b1'], [bob, 'ws_b2']]) {
      await dc.admin('POST', '/payments', { uid: u.uid, checkoutRequestId: id, status: 'COMPLETED',
        fields: { item_id: 'premium_flash_sale' } });
    }
    const txA = await begin(alice);
    const txB = await begin(bob);
    assert.equal((await dc.call('GET', `${DOCS}/${rel}?transaction=${encodeURIComponent(txA)}`, { token: alice.idToken })).status, 404);
    assert.equal((await dc.call('GET', `${DOCS}/${rel}?transaction=${encodeURIComponent(txB)}`, { token: bob.idToken })).status, 404);
    assert.equal((await bump(alice, txA, 0)).status, 200);
    const conflict = await bump(bob, txB, 0);
    assert.equal(conflict.status, 409);
    assert.equal(conflict.json.error.status, 'ABORTED');
    assert.equal((await bump(bob, txB, 0)).status, 400, 'an aborted transaction is closed');

    const retry = await begin(bob);
    const read = await dc.call('GET', `${DOCS}/${rel}?transaction=${encodeURIComponent(retry)}`, { token: bob.idToken });
    assert.deepEqual(read.json.fields.total_subscribers, int(1));
    assert.equal((await bump(bob, retry, 1)).status, 200);
    assert.deepEqual((await dc.doc(rel, bob.idToken)).json.fields.total_subscribers, int(2));

    const rolled = await begin(alice);
    assert.equal((await dc.call('POST', `${DOCS}:rollback`, { token: alice.idToken, body: { transaction: rolled } })).status, 200);
    assert.equal((await bump(alice, rolled, 2)).status, 400);
  });

  await t.test('rules: own data only, server-owned fields, catalogue for dj and admin', async () => {
    const signUpDoc = { email: str(alice.email), role: str('viewer'), isBanned: { booleanValue: false }, isActive: { booleanValue: true } };
    const cases = [
      ['read a foreign user document', () => dc.doc(userDoc(alice), bob.idToken), 403],
      ['write into a foreign user', () => dc.commit([{ update: { name: name(`${userDoc(alice)}/purchases/x`), fields: {} } }], bob.idToken), 403],
      ['list a foreign collection', () => dc.call('GET', `${DOCS}/${userDoc(alice)}/purchases`, { token: bob.idToken }), 403],
      ['read without a token', () => dc.doc(userDoc(alice)), 403],
      ['a broken token', () => dc.doc(userDoc(alice), 'not-a-token'), 401],
      ['sign-up document as a viewer', () => dc.commit([{ update: { name: name(userDoc(alice)), fields: signUpDoc } }], alice.idToken), 200],
      ['make oneself dj', () => dc.commit([{ update: { name: name(userDoc(alice)), fields: { role: str('dj') } }, updateMask: { fieldPaths: ['role'] } }], alice.idToken), 403],
      ['drop the ban flag', () => dc.commit([{ update: { name: name(userDoc(alice)), fields: { email: str('x') } } }], alice.idToken), 200],
      ['merge harmless fields', () => dc.commit([{ update: { name: name(userDoc(alice)), fields: { displayName: str('A') } }, updateMask: { fieldPaths: ['displayName'] } }], alice.idToken), 200],
      ['write a payment result', () => dc.commit([{ update: { name: name(`${userDoc(alice)}/payments/ws_1`), fields: { status: str('COMPLETED') } } }], alice.idToken), 403],
      ['a viewer publishes a movie', () => dc.call('POST', `${DOCS}/movies`, { token: alice.idToken, body: { fields: { title: str('T') } } }), 403],
      ['counters jump by ten', () => dc.commit([{ update: { name: name('system_stats/premium_stats'), fields: { total_subscribers: int(12) } }, updateMask: { fieldPaths: ['total_subscribers'] } }], alice.idToken), 403],
    ];
    for (const [label, call, status] of cases) {
      const r = await call();
      assert.equal(r.status, status, `${label}: ${JSON.stringify(r.json)}`);
      if (status === 403) assert.equal(r.json.error.status, 'PERMISSION_DENIED', label);
    }
    // A ban set by the server survives a full rewrite that leaves the flag out.
    await dc.admin('POST', `/users/${alice.uid}`, { isBanned: true });
    const rewrite = await dc.commit([{ update: { name: name(userDoc(alice)), fields: { email: str('x') } } }], alice.idToken);
    assert.equal(rewrite.status, 403);

    await dc.admin('POST', `/users/${bob.uid}`, { role: 'dj' });
    const created = await dc.call('POST', `${DOCS}/movies`, { token: bob.idToken, body: { fields: { title: str('T') } } });
    assert.equal(created.status, 200, JSON.stringify(created.json));
    assert.equal((await dc.doc(created.json.name.split('documents/')[1], alice.idToken)).status, 200, 'viewers read the catalogue');
  });
});
