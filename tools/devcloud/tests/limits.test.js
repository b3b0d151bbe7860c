'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const v = require('../lib/values');
const { DOCS, needsEmulator, startDevcloud, signUp, name } = require('./helpers');

const str = (s) => ({ stringValue: s });
const int = (n) => ({ integerValue: String(n) });
const arr = (...values) => ({ arrayValue: { values } });
const map = (fields) => ({ mapValue: { fields } });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The service's error body, nothing more.
function assertInvalid(r, label) {
  assert.equal(r.status, 400, `${label}: ${JSON.stringify(r.json)}`);
  assert.deepEqual(Object.keys(r.json.error).sort(), ['code', 'message', 'status'], label);
  assert.equal(r.json.error.code, 400, label);
  assert.equal(r.json.error.status, 'INVALID_ARGUMENT', label);
  assert.ok(r.json.error.message, label);
}

test('the service limits', { skip: needsEmulator }, async (t) => {
  const dc = await startDevcloud(t);
  const user = await signUp('limits');
  const rel = (id) => `users/${user.uid}/media_metadata/${id}`;
  const put = (id, fields, extra = {}) => ({ update: { name: name(rel(id)), fields }, ...extra });
  // A text field that makes the document exactly `bytes` long.
  const sized = (id, bytes) => ({ s: str('x'.repeat(bytes - v.documentSize(rel(id), { s: str('') }))) });

  await t.test('writes past a limit answer 400 INVALID_ARGUMENT, those at it go through', async () => {
    const many = (n, prefix) => Array.from({ length: n }, (_, i) => put(`${prefix}${i}`, { i: int(i) }));
    const cases = [
      ['a document of exactly 1 MiB', [put('big', sized('big', v.MAX_DOCUMENT_BYTES))], 200],
      ['a document one byte over 1 MiB', [put('big2', sized('big2', v.MAX_DOCUMENT_BYTES + 1))], 400],
      ['a multi-byte text over the limit', [put('big3', { s: str('é'.repeat(v.MAX_DOCUMENT_BYTES / 2)) })], 400],
      ['the reserved name __name__', [put('r1', { __name__: str('x') })], 400],
      ['a reserved name in a nested map', [put('r2', { m: map({ inner: map({ __id__: int(1) }) }) })], 400],
      ['a reserved name in an update mask', [put('r3', { ok: int(1) }, { updateMask: { fieldPaths: ['ok', '__x__'] } })], 400],
      ['names that only look reserved', [put('r4', { _x_: int(1), __x: int(1), x__: int(1) })], 200],
      ['an array directly in an array', [put('a1', { list: arr(int(1), arr(int(2))) })], 400],
      ['an array in a map in an array', [put('a2', { list: arr(map({ inner: arr(int(2)) })) })], 200],
      ['appending an array to an array', [put('a3', {}, {
        updateMask: { fieldPaths: [] },
        updateTransforms: [{ fieldPath: 'list', appendMissingElements: { values: [arr(int(1))] } }],
      })], 400],
      ['500 writes in one commit', many(500, 'w'), 200],
      ['501 writes in one commit', many(501, 'x'), 400],
    ];
    for (const [label, writes, status] of cases) {
      const r = await dc.commit(writes, user.idToken);
      if (status === 400) assertInvalid(r, label);
      else assert.equal(r.status, status, `${label}: ${JSON.stringify(r.json)}`);
    }
    // A refused commit writes nothing, not even its writes that were fine.
    assert.equal((await dc.doc(rel('x0'), user.idToken)).status, 404);
    assert.equal((await dc.doc(rel('w499'), user.idToken)).status, 200);
    assert.equal((await dc.doc(rel('big2'), user.idToken)).status, 404);
  });

  await t.test('the size limit holds for the document as it would be stored', async () => {
    const near = v.MAX_DOCUMENT_BYTES - 4;
    assert.equal((await dc.commit([put('grow', sized('grow', near))], user.idToken)).status, 200);
    // Each of these alone is small; merged into the document it passes 1 MiB.
    const r = await dc.commit([put('grow', { tail: str('abc') }, { updateMask: { fieldPaths: ['tail'] } })], user.idToken);
    assertInvalid(r, 'a small merge into a full document');
    const inc = await dc.commit([put('grow', {}, {
      updateMask: { fieldPaths: [] }, updateTransforms: [{ fieldPath: 'count', increment: int(1) }],
    })], user.idToken);
    assertInvalid(inc, 'a transform that adds a field to a full document');
    const created = await dc.call('POST', `${DOCS}/users/${user.uid}/media_metadata?documentId=made`,
      { token: user.idToken, body: { fields: sized('made', v.MAX_DOCUMENT_BYTES + 1) } });
    assertInvalid(created, 'create with an id');
    const patched = await dc.call('PATCH', `${DOCS}/${rel('grow')}?updateMask.fieldPaths=tail`,
      { token: user.idToken, body: { fields: { tail: str('abcdefgh') } } });
    assertInvalid(patched, 'PATCH');
    assert.equal((await dc.doc(rel('grow'), user.idToken)).json.fields.tail, undefined);
  });

  await t.test('transactions end after their lifetime and after an idle spell', async () => {
    assert.deepEqual(
      (({ transactionLifetimeMs, transactionIdleMs }) => ({ transactionLifetimeMs, transactionIdleMs }))((await dc.admin('GET', '/settings')).json),
      { transactionLifetimeMs: 270000, transactionIdleMs: 60000 });
    const begin = async () => (await dc.call('POST', `${DOCS}:beginTransaction`, { token: user.idToken, body: {} })).json.transaction;
    const read = (tx) => dc.call('GET', `${DOCS}/${rel('r4')}?transaction=${encodeURIComponent(tx)}`, { token: user.idToken });
    const write = (tx) => dc.commit([put('tx', { n: int(1) })], user.idToken, tx);
    // Reads 100 ms apart for `ms`; answers the status of the first read that failed, or 200.
    const keepBusy = async (tx, ms) => {
      const until = Date.now() + ms;
      while (Date.now() < until) {
        const r = await read(tx);
        if (r.status !== 200) return r;
        await sleep(100);
      }
      return { status: 200 };
    };

    // Idle for longer than allowed; reads keep another one alive past that spell.
    await dc.admin('POST', '/settings', { transactionIdleMs: 2000 });
    const idle = await begin();
    const busy = await begin();
    assert.equal((await keepBusy(busy, 3000)).status, 200);
    assertInvalid(await write(idle), 'an idle transaction');
    assertInvalid(await read(idle), 'a read in an expired transaction');
    assert.equal((await write(busy)).status, 200);

    // Past its lifetime even while in use.
    await dc.admin('POST', '/settings', { transactionLifetimeMs: 1500, transactionIdleMs: 60000 });
    const old = await begin();
    assertInvalid(await keepBusy(old, 5000), 'a read past the lifetime');
    assertInvalid(await write(old), 'a commit past the lifetime');

    // A reset brings the defaults back.
    await dc.admin('POST', '/reset');
    assert.equal((await dc.admin('GET', '/settings')).json.transactionLifetimeMs, 270000);
  });
});
