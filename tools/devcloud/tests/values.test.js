'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const v = require('../lib/values');
const paths = require('../lib/paths');

test('client values are normalised to the wire form the service answers with', () => {
  const cases = [
    [{ integerValue: '42' }, { integerValue: '42' }],
    [{ integerValue: 7 }, { integerValue: '7' }],
    [{ integerValue: '-9223372036854775808' }, { integerValue: '-9223372036854775808' }],
    [{ doubleValue: 3.14 }, { doubleValue: 3.14 }],
    [{ doubleValue: 5 }, { doubleValue: 5 }],
    [{ doubleValue: 'NaN' }, { doubleValue: 'NaN' }],
    [{ booleanValue: false }, { booleanValue: false }],
    [{ nullValue: null }, { nullValue: null }],
    [{ nullValue: 'NULL_VALUE' }, { nullValue: null }],
    [{ stringValue: '' }, { stringValue: '' }],
    // RFC 3339 in, UTC with 0, 3, 6 or 9 fractional digits out.
    [{ timestampValue: '2014-10-02T15:01:23Z' }, { timestampValue: '2014-10-02T15:01:23Z' }],
    [{ timestampValue: '2014-10-02T15:01:23.045123456Z' }, { timestampValue: '2014-10-02T15:01:23.045123456Z' }],
    [{ timestampValue: '2014-10-02T15:01:23.5Z' }, { timestampValue: '2014-10-02T15:01:23.500Z' }],
    [{ timestampValue: '2014-10-02T15:01:23.045120Z' }, { timestampValue: '2014-10-02T15:01:23.045120Z' }],
    [{ timestampValue: '2014-10-02T15:01:23+05:30' }, { timestampValue: '2014-10-02T09:31:23Z' }],
    [{ arrayValue: {} }, { arrayValue: {} }],
    [{ arrayValue: { values: [{ integerValue: '1' }, { stringValue: 'a' }] } },
      { arrayValue: { values: [{ integerValue: '1' }, { stringValue: 'a' }] } }],
    [{ mapValue: {} }, { mapValue: {} }],
    [{ mapValue: { fields: { a: { mapValue: { fields: { b: { integerValue: 2 } } } } } } },
      { mapValue: { fields: { a: { mapValue: { fields: { b: { integerValue: '2' } } } } } } }],
  ];
  for (const [input, expected] of cases) assert.deepEqual(v.normalize(input), expected, JSON.stringify(input));
});

test('malformed values are refused', () => {
  for (const bad of [
    { integerValue: '5.0' }, { integerValue: '9223372036854775808' }, { integerValue: 1.5 },
    { timestampValue: '2014-10-02' }, { timestampValue: '2014-10-02T15:01:23' }, { stringValue: 5 },
    { booleanValue: 'true' }, { integerValue: '1', stringValue: 'x' }, {},
  ]) {
    assert.throws(() => v.normalize(bad), v.ValueError, JSON.stringify(bad));
  }
});

test('plain data keeps integers, doubles, texts and timestamps apart', () => {
  const fields = v.toFields({
    n: 5, d: 5.5, big: 2n ** 62n, s: '5', t: { timestamp: '2024-01-02T03:04:05.678Z' }, nil: null, list: [], map: {},
  }).fields;
  assert.deepEqual(fields, {
    n: { integerValue: '5' }, d: { doubleValue: 5.5 }, big: { integerValue: '4611686018427387904' },
    s: { stringValue: '5' }, t: { timestampValue: '2024-01-02T03:04:05.678Z' }, nil: { nullValue: null },
    list: { arrayValue: {} }, map: { mapValue: {} },
  });
  assert.deepEqual(v.fromFields(fields), {
    n: 5, d: 5.5, big: 2n ** 62n, s: '5', t: { timestamp: '2024-01-02T03:04:05.678Z' }, nil: null, list: [], map: {},
  });
});

test('values order as the service orders them, numbers compared across kinds', () => {
  const ordered = [
    { nullValue: null }, { booleanValue: false }, { booleanValue: true }, { doubleValue: 'NaN' },
    { integerValue: '-1' }, { doubleValue: 0.5 }, { integerValue: '1' }, { timestampValue: '2000-01-01T00:00:00Z' },
    { timestampValue: '2000-01-01T00:00:00.000001Z' }, { stringValue: 'B' }, { stringValue: 'a' },
    { arrayValue: {} }, { mapValue: {} },
  ];
  for (let i = 1; i < ordered.length; i++) {
    assert.equal(v.compareValues(ordered[i - 1], ordered[i]), -1, `${JSON.stringify(ordered[i - 1])} < ${JSON.stringify(ordered[i])}`);
  }
  assert.equal(v.compareValues({ integerValue: '3' }, { doubleValue: 3 }), 0);
});

test('increment keeps integers exact, saturates, and turns to double with a double', () => {
  const max = v.INT64_MAX.toString();
  assert.deepEqual(v.increment({ integerValue: '2' }, { integerValue: '1' }), { integerValue: '3' });
  assert.deepEqual(v.increment({ integerValue: '9007199254740993' }, { integerValue: '1' }), { integerValue: '9007199254740994' });
  assert.deepEqual(v.increment({ integerValue: max }, { integerValue: '5' }), { integerValue: max });
  assert.deepEqual(v.increment({ integerValue: '2' }, { doubleValue: 0.5 }), { doubleValue: 2.5 });
  assert.deepEqual(v.increment({ stringValue: 'x' }, { integerValue: '1' }), { integerValue: '1' });
  assert.deepEqual(v.increment(undefined, { integerValue: '4' }), { integerValue: '4' });
});

test('field paths split on dots and honour backtick quoting', () => {
  assert.deepEqual(paths.parseFieldPath('a.b_2.c'), ['a', 'b_2', 'c']);
  assert.deepEqual(paths.parseFieldPath('`x.y`.`a\\`b`'), ['x.y', 'a`b']);
  for (const bad of ['', 'a.', '.a', 'a..b', '1a', 'a-b', '`open']) {
    assert.throws(() => paths.parseFieldPath(bad), v.ValueError, bad);
  }
});

test('document sizes are counted as the service counts them', () => {
  // The service's own worked example comes to 147 bytes.
  const task = v.toFields({ type: 'Personal', done: false, priority: 1, description: 'Learn Cloud Firestore' }).fields;
  assert.equal(v.documentSize('users/jeff/tasks/my_task_id', task), 147);

  const empty = v.documentSize('a/b', {});
  assert.equal(empty, 2 + 2 + 16 + 32);
  const cases = [
    [{ nullValue: null }, 1], [{ booleanValue: true }, 1], [{ integerValue: '5' }, 8], [{ doubleValue: 1.5 }, 8],
    [{ timestampValue: '2024-01-01T00:00:00Z' }, 8], [{ geoPointValue: { latitude: 1, longitude: 2 } }, 16],
    [{ stringValue: 'héllo' }, 7], [{ bytesValue: Buffer.alloc(10).toString('base64') }, 10],
    [{ referenceValue: 'projects/p/databases/(default)/documents/users/jeff' }, 6 + 5 + 16],
    [{ arrayValue: { values: [{ integerValue: '1' }, { stringValue: 'ab' }] } }, 8 + 3],
    [{ arrayValue: {} }, 0],
    [{ mapValue: { fields: { k: { booleanValue: true } } } }, 2 + 1],
  ];
  for (const [value, bytes] of cases) {
    assert.equal(v.documentSize('a/b', { f: value }) - empty, 2 + bytes, JSON.stringify(value));
  }
});

test('a stored document keeps off reserved names and holds no array directly in an array', () => {
  const arr = (...values) => ({ arrayValue: { values } });
  const map = (fields) => ({ mapValue: { fields } });
  const one = { integerValue: '1' };
  const allowed = [
    { _x_: one, __x: one, x__: one, ___: one },
    { list: arr(map({ inner: arr(one) })) },
    { m: map({ list: arr(one, map({})) }) },
  ];
  for (const fields of allowed) assert.doesNotThrow(() => v.checkStorable(fields), JSON.stringify(fields));
  const refused = [
    [{ __name__: one }, /reserved/],
    [{ ____: one }, /reserved/],
    [{ m: map({ deep: map({ __id__: one }) }) }, /reserved/],
    [{ list: arr(one, arr(one)) }, /array value in an array value/],
    [{ m: map({ list: arr(arr()) }) }, /array value in an array value/],
  ];
  for (const [fields, message] of refused) {
    assert.throws(() => v.checkStorable(fields), (e) => e instanceof v.ValueError && message.test(e.message), JSON.stringify(fields));
  }
});
