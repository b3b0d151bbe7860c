'use strict';
// The document service's REST v1 subset: get, list, create, patch, delete, commit,
// runQuery, batchGet, beginTransaction and rollback, with the access rules applied.

const crypto = require('crypto');
const values = require('./values');
const paths = require('./paths');
const rules = require('./rules');
const { firestoreError, readJson, sendJson } = require('./http');

const ID_ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789';
const DEFAULT_PAGE_SIZE = 300;
const MAX_WRITES_PER_COMMIT = 500;

function autoId() {
  const bytes = crypto.randomBytes(20);
  let id = '';
  for (const b of bytes) id += ID_ALPHABET[b % ID_ALPHABET.length];
  return id;
}

const invalid = (message) => firestoreError(400, message, 'INVALID_ARGUMENT');
const denied = () => firestoreError(403, 'Missing or insufficient permissions.', 'PERMISSION_DENIED');

// Turns value and path errors into the service's 400 answer.
function guard(fn) {
  try {
    return fn();
  } catch (e) {
    if (e instanceof values.ValueError) throw invalid(e.message);
    throw e;
  }
}

class Firestore {
  constructor(tenant, { projectId }) {
    this.tenant = tenant;
    this.projectId = projectId;
    this.root = `projects/${projectId}/databases/(default)/documents`;
    this.transactions = new Map();
  }

  get store() { return this.tenant.store; }

  docName(relPath) { return `${this.root}/${relPath}`; }

  // A full resource name to a relative path ("" for the root).
  relativeName(name) {
    if (typeof name !== 'string') throw invalid('a document name is required');
    if (name === this.root) return '';
    if (!name.startsWith(`${this.root}/`)) throw invalid(`Document name "${name}" is not in this database.`);
    return name.slice(this.root.length + 1);
  }

  render(relPath, doc, mask) {
    const fields = mask ? paths.projectFields(doc.fields, mask) : doc.fields;
    const out = { name: this.docName(relPath) };
    if (Object.keys(fields).length) out.fields = fields;
    out.createTime = doc.createTime;
    out.updateTime = doc.updateTime;
    return out;
  }

  // ---- transactions ----

  // Lifetimes are measured on the machine's clock: moving the server clock ages nothing.
  expired(t, now) {
    const { transactionLifetimeMs, transactionIdleMs } = this.tenant.settings;
    return now - t.began > transactionLifetimeMs || now - t.used > transactionIdleMs;
  }

  openTransaction(uid, readOnly) {
    const id = crypto.randomBytes(16).toString('base64');
    const now = Date.now();
    for (const [key, t] of this.transactions) if (this.expired(t, now)) this.transactions.delete(key);
    this.transactions.set(id, { uid, readOnly, reads: new Map(), began: now, used: now });
    return id;
  }

  // The open transaction `id` of `uid`; each use counts as activity.
  transaction(id, uid) {
    const t = id && this.transactions.get(id);
    const now = Date.now();
    if (!t || t.uid !== uid || this.expired(t, now)) {
      if (t && t.uid === uid) this.transactions.delete(id);
      throw invalid('The referenced transaction has expired or is no longer valid.');
    }
    t.used = now;
    return t;
  }

  noteRead(t, relPath) {
    if (t && !t.reads.has(relPath)) t.reads.set(relPath, this.store.versionOf(relPath));
  }

  // ---- reads ----

  getDocument(uid, relPath, { mask, transaction }) {
    const segments = guard(() => paths.splitPath(relPath));
    if (!rules.canRead(uid, segments)) throw denied();
    const t = transaction ? this.transaction(transaction, uid) : null;
    this.noteRead(t, relPath);
    const doc = this.store.get(relPath);
    if (!doc) throw firestoreError(404, `Document "${this.docName(relPath)}" not found.`, 'NOT_FOUND');
    return this.render(relPath, doc, mask);
  }

  listDocuments(uid, collectionPath, query) {
    const segments = guard(() => paths.splitPath(collectionPath));
    if (!rules.canRead(uid, segments)) throw denied();
    const t = query.transaction ? this.transaction(query.transaction, uid) : null;
    const pageSize = query.pageSize ? Number(query.pageSize) : DEFAULT_PAGE_SIZE;
    if (!Number.isInteger(pageSize) || pageSize < 0) throw invalid('pageSize must be a positive integer');
    let docs = this.store.list(collectionPath);
    if (query.pageToken) {
      const after = Buffer.from(query.pageToken, 'base64url').toString('utf8');
      docs = docs.filter((d) => Buffer.compare(Buffer.from(d.id), Buffer.from(after)) > 0);
    }
    const limit = pageSize || DEFAULT_PAGE_SIZE;
    const page = docs.slice(0, limit);
    for (const d of page) this.noteRead(t, d.path);
    const out = {};
    if (page.length) out.documents = page.map((d) => this.render(d.path, d.doc, query.mask));
    if (docs.length > limit) out.nextPageToken = Buffer.from(page[page.length - 1].id).toString('base64url');
    return out;
  }

  batchGet(uid, body) {
    const t = body.transaction ? this.transaction(body.transaction, uid) : null;
    const readTime = this.store.now();
    const mask = body.mask && body.mask.fieldPaths;
    return (body.documents || []).map((name) => {
      const relPath = this.relativeName(name);
      const segments = guard(() => paths.splitPath(relPath));
      if (!paths.isDocumentPath(segments)) throw invalid(`"${name}" is not a document name`);
      if (!rules.canRead(uid, segments)) throw denied();
      this.noteRead(t, relPath);
      const doc = this.store.get(relPath);
      return doc ? { found: this.render(relPath, doc, mask), readTime } : { missing: name, readTime };
    });
  }

  runQuery(uid, parentPath, body) {
    const q = body.structuredQuery;
    if (!q || typeof q !== 'object') throw invalid('structuredQuery is required');
    const from = q.from || [];
    if (from.length !== 1 || typeof from[0].collectionId !== 'string') throw invalid('exactly one collection is required');
    const parent = guard(() => paths.splitPath(parentPath));
    if (parent.length % 2 !== 0) throw invalid('the parent of a query must be a document or the root');
    const { collectionId, allDescendants } = from[0];
    const target = [...parent, collectionId];
    if (!rules.canRead(uid, allDescendants && parent.length ? parent : target)) throw denied();
    const t = body.transaction ? this.transaction(body.transaction, uid) : null;

    let docs = allDescendants
      ? this.store.listGroup(parentPath, collectionId).filter((d) => rules.canRead(uid, d.path.split('/')))
      : this.store.list(target.join('/'));
    const where = q.where;
    docs = guard(() => docs.filter((d) => !where || this.matches(where, d)));
    const orders = this.effectiveOrder(q);
    docs = docs.filter((d) => orders.every((o) => o.field === '__name__' || this.fieldOf(d, o.field) !== undefined));
    docs.sort((a, b) => this.compareByOrder(a, b, orders));
    if (q.startAt) docs = docs.filter((d) => this.afterCursor(d, q.startAt, orders, true));
    if (q.endAt) docs = docs.filter((d) => this.afterCursor(d, q.endAt, orders, false));
    const offset = Number(q.offset || 0);
    const limitRaw = q.limit && typeof q.limit === 'object' ? q.limit.value : q.limit;
    docs = docs.slice(offset, limitRaw === undefined ? undefined : offset + Number(limitRaw));
    const mask = q.select && q.select.fields ? q.select.fields.map((f) => f.fieldPath) : undefined;
    const readTime = this.store.now();
    for (const d of docs) this.noteRead(t, d.path);
    if (!docs.length) return [{ readTime }];
    return docs.map((d) => ({ document: this.render(d.path, d.doc, mask), readTime }));
  }

  fieldOf(d, fieldPath) {
    if (fieldPath === '__name__') return { referenceValue: this.docName(d.path) };
    return paths.getField(d.doc.fields, paths.parseFieldPath(fieldPath));
  }

  // Explicit orders, then an inequality field when none is given, then the name.
  effectiveOrder(q) {
    const orders = (q.orderBy || []).map((o) => ({
      field: o.field && o.field.fieldPath, desc: o.direction === 'DESCENDING',
    }));
    if (orders.some((o) => typeof o.field !== 'string')) throw invalid('orderBy needs a field path');
    if (!orders.length) {
      const inequality = findInequality(q.where);
      if (inequality) orders.push({ field: inequality, desc: false });
    }
    if (!orders.some((o) => o.field === '__name__')) {
      orders.push({ field: '__name__', desc: orders.length ? orders[orders.length - 1].desc : false });
    }
    return orders;
  }

  compareByOrder(a, b, orders) {
    for (const o of orders) {
      const c = values.compareValues(this.fieldOf(a, o.field), this.fieldOf(b, o.field));
      if (c) return o.desc ? -c : c;
    }
    return 0;
  }

  // startAt keeps documents at or after the cursor (after it when `before` is false);
  // endAt keeps those before it (or at it when `before` is false).
  afterCursor(d, cursor, orders, isStart) {
    const vals = cursor.values || [];
    let c = 0;
    for (let i = 0; i < vals.length && i < orders.length && c === 0; i++) {
      c = values.compareValues(this.fieldOf(d, orders[i].field), values.normalize(vals[i]));
      if (orders[i].desc) c = -c;
    }
    const before = Boolean(cursor.before);
    if (isStart) return c > 0 || (c === 0 && before);
    return c < 0 || (c === 0 && !before);
  }

  matches(filter, d) {
    if (filter.compositeFilter) {
      const { op, filters = [] } = filter.compositeFilter;
      if (op === 'OR') return filters.some((f) => this.matches(f, d));
      if (op === 'AND' || op === undefined) return filters.every((f) => this.matches(f, d));
      throw invalid(`unsupported composite operator ${op}`);
    }
    if (filter.unaryFilter) {
      const { op, field } = filter.unaryFilter;
      const v = this.fieldOf(d, field.fieldPath);
      const isNan = v !== undefined && v.doubleValue === 'NaN';
      switch (op) {
        case 'IS_NULL': return v !== undefined && v.nullValue !== undefined;
        case 'IS_NOT_NULL': return v !== undefined && v.nullValue === undefined;
        case 'IS_NAN': return isNan;
        case 'IS_NOT_NAN': return v !== undefined && !isNan && v.nullValue === undefined;
        default: throw invalid(`unsupported unary operator ${op}`);
      }
    }
    if (filter.fieldFilter) {
      const { field, op, value } = filter.fieldFilter;
      const v = this.fieldOf(d, field.fieldPath);
      const operand = values.normalize(value);
      if (v === undefined) return false;
      const sameType = values.typeOrder(v) === values.typeOrder(operand);
      const cmp = () => values.compareValues(v, operand);
      const list = () => (operand.arrayValue && operand.arrayValue.values) || [];
      const elements = () => (v.arrayValue && v.arrayValue.values) || [];
      const equal = (a, b) => values.typeOrder(a) === values.typeOrder(b) && values.compareValues(a, b) === 0;
      switch (op) {
        case 'EQUAL': return sameType && cmp() === 0;
        case 'NOT_EQUAL': return v.nullValue === undefined && !(sameType && cmp() === 0);
        case 'LESS_THAN': return sameType && cmp() < 0;
        case 'LESS_THAN_OR_EQUAL': return sameType && cmp() <= 0;
        case 'GREATER_THAN': return sameType && cmp() > 0;
        case 'GREATER_THAN_OR_EQUAL': return sameType && cmp() >= 0;
        case 'ARRAY_CONTAINS': return elements().some((e) => equal(e, operand));
        case 'IN': return list().some((e) => equal(v, e));
        case 'NOT_IN': return v.nullValue === undefined && !list().some((e) => equal(v, e));
        case 'ARRAY_CONTAINS_ANY': return elements().some((e) => list().some((x) => equal(e, x)));
        default: throw invalid(`unsupported field operator ${op}`);
      }
    }
    throw invalid('unsupported filter');
  }

  // ---- writes ----

  // Applies writes atomically: every precondition and rule is checked before anything
  // changes. Answers the commit reply.
  commit(uid, writes, transactionId) {
    if (!Array.isArray(writes)) throw invalid('writes must be a list');
    if (writes.length > MAX_WRITES_PER_COMMIT) {
      throw invalid(`A commit may hold at most ${MAX_WRITES_PER_COMMIT} writes; this one has ${writes.length}.`);
    }
    const t = transactionId ? this.transaction(transactionId, uid) : null;
    if (t) {
      this.transactions.delete(transactionId);
      if (t.readOnly && writes.length) throw invalid('Cannot modify entities in a read-only transaction.');
      for (const [p, version] of t.reads) {
        if (this.store.versionOf(p) !== version) {
          throw firestoreError(409, 'Transaction aborted: a document it read was changed by another write.', 'ABORTED');
        }
      }
    }
    const commitTime = this.store.now();
    const staged = new Map();  // path -> fields | null
    const current = (p) => (staged.has(p) ? staged.get(p) : (this.store.get(p) ? this.store.get(p).fields : null));
    const results = [];
    for (const write of writes) {
      const { relPath, after, transformResults } = guard(() => this.stageWrite(write, current, commitTime));
      const before = current(relPath);
      const effects = [];
      const reason = rules.refuseWrite(this.store, uid, relPath.split('/'), before, after, current, effects);
      if (reason) throw denied();
      staged.set(relPath, after);
      for (const effect of effects) staged.set(effect.path, effect.fields);
      const result = { updateTime: commitTime };
      if (transformResults) result.transformResults = transformResults;
      results.push(result);
    }
    this.store.apply([...staged].map(([p, fields]) => ({ path: p, fields })), commitTime);
    return { writeResults: results, commitTime };
  }

  stageWrite(write, current, commitTime) {
    let relPath;
    let after;
    if (write.delete !== undefined) {
      relPath = this.relativeName(write.delete);
    } else if (write.update) {
      relPath = this.relativeName(write.update.name);
    } else if (write.transform) {
      relPath = this.relativeName(write.transform.document);
    } else {
      throw invalid('a write needs update, delete or transform');
    }
    const segments = paths.splitPath(relPath);
    if (!paths.isDocumentPath(segments)) throw invalid(`"${relPath}" is not a document path`);
    const before = current(relPath);
    this.checkPrecondition(write.currentDocument, relPath, before);
    if (write.delete !== undefined) return { relPath, after: null };

    if (write.update) {
      const incoming = values.normalizeFields(write.update.fields).fields || {};
      if (write.updateMask && Array.isArray(write.updateMask.fieldPaths)) {
        after = structuredClone(before || {});
        for (const p of write.updateMask.fieldPaths) {
          const segs = paths.parseFieldPath(p);
          const reserved = segs.find((seg) => values.RESERVED_NAME.test(seg));
          if (reserved) throw new values.ValueError(`Field name "${reserved}" is reserved.`);
          const v = paths.getField(incoming, segs);
          if (v === undefined) paths.deleteField(after, segs);
          else paths.setField(after, segs, structuredClone(v));
        }
      } else {
        after = incoming;
      }
    } else {
      after = structuredClone(before || {});
    }
    const transforms = write.updateTransforms || (write.transform && write.transform.fieldTransforms);
    const transformResults = transforms && transforms.length
      ? transforms.map((ft) => applyTransform(after, ft, commitTime)) : undefined;
    this.checkStorable(relPath, after);
    return { relPath, after, transformResults };
  }

  // The document as it would be stored, against the service's limits.
  checkStorable(relPath, fields) {
    values.checkStorable(fields);
    const size = values.documentSize(relPath, fields);
    if (size > values.MAX_DOCUMENT_BYTES) {
      const n = (x) => x.toLocaleString('en-US');
      throw invalid(`Document "${this.docName(relPath)}" cannot be written because its size (${n(size)} bytes) `
        + `exceeds the maximum allowed size of ${n(values.MAX_DOCUMENT_BYTES)} bytes.`);
    }
  }

  checkPrecondition(pre, relPath, before) {
    if (!pre) return;
    if (pre.exists === true && !before) {
      throw firestoreError(404, `No document to update: ${this.docName(relPath)}`, 'NOT_FOUND');
    }
    if (pre.exists === false && before) {
      throw firestoreError(409, `Document already exists: ${this.docName(relPath)}`, 'ALREADY_EXISTS');
    }
    if (pre.updateTime !== undefined) {
      const doc = this.store.get(relPath);
      if (!doc || values.compareTimestamps(doc.updateTime, pre.updateTime) !== 0) {
        throw firestoreError(400, 'the stored version does not match the required base version.', 'FAILED_PRECONDITION');
      }
    }
  }

  // ---- routing ----

  // Handles /v1/projects/{p}/databases/{db}/documents...; answers true when it did.
  async handle(req, res, url, uid) {
    const m = /^\/v1\/projects\/([^/]+)\/databases\/([^/]+)\/documents(\/.*?)?(:[A-Za-z]+)?$/.exec(url.pathname);
    if (!m) return false;
    const project = decodeURIComponent(m[1]);
    const database = decodeURIComponent(m[2]);
    if (project !== this.projectId || database !== '(default)') {
      throw firestoreError(404, `The database ${database} does not exist for project ${project}`, 'NOT_FOUND');
    }
    const relPath = m[3] ? m[3].slice(1).split('/').map(decodeURIComponent).join('/') : '';
    const verb = m[4] ? m[4].slice(1) : null;
    const q = url.searchParams;
    const mask = q.getAll('mask.fieldPaths');
    const maskOrNull = mask.length ? mask : undefined;
    const body = req.method === 'POST' || req.method === 'PATCH' ? await readJson(req, invalid) : {};

    if (verb) {
      if (req.method !== 'POST') throw firestoreError(404, 'Method not found.', 'NOT_FOUND');
      switch (verb) {
        case 'commit':
          sendJson(res, 200, this.commit(uid, body.writes || [], body.transaction));
          return true;
        case 'beginTransaction': {
          if (!uid) throw denied();
          const readOnly = Boolean(body.options && body.options.readOnly);
          sendJson(res, 200, { transaction: this.openTransaction(uid, readOnly) });
          return true;
        }
        case 'rollback':
          this.transaction(body.transaction, uid);
          this.transactions.delete(body.transaction);
          sendJson(res, 200, {});
          return true;
        case 'runQuery':
          sendJson(res, 200, this.runQuery(uid, relPath, body));
          return true;
        case 'batchGet':
          sendJson(res, 200, this.batchGet(uid, body));
          return true;
        default:
          throw firestoreError(404, `Unknown method ${verb}.`, 'NOT_FOUND');
      }
    }

    const segments = guard(() => paths.splitPath(relPath));
    const precondition = {};
    if (q.has('currentDocument.exists')) precondition.exists = q.get('currentDocument.exists') === 'true';
    if (q.has('currentDocument.updateTime')) precondition.updateTime = q.get('currentDocument.updateTime');
    const pre = Object.keys(precondition).length ? precondition : undefined;

    if (req.method === 'GET') {
      const options = { mask: maskOrNull, transaction: q.get('transaction') };
      if (paths.isDocumentPath(segments)) {
        sendJson(res, 200, this.getDocument(uid, relPath, options));
      } else {
        sendJson(res, 200, this.listDocuments(uid, relPath, {
          ...options, pageSize: q.get('pageSize'), pageToken: q.get('pageToken'),
        }));
      }
      return true;
    }
    if (req.method === 'POST' && paths.isCollectionPath(segments) && segments.length) {
      const id = q.get('documentId') || autoId();
      const docPath = `${relPath}/${id}`;
      guard(() => paths.splitPath(docPath));
      this.commit(uid, [{
        update: { name: this.docName(docPath), fields: body.fields || {} }, currentDocument: { exists: false },
      }]);
      sendJson(res, 200, this.render(docPath, this.store.get(docPath), maskOrNull));
      return true;
    }
    if (req.method === 'PATCH' && paths.isDocumentPath(segments)) {
      const fieldPaths = q.getAll('updateMask.fieldPaths');
      const write = { update: { name: this.docName(relPath), fields: body.fields || {} }, currentDocument: pre };
      if (fieldPaths.length) write.updateMask = { fieldPaths };
      this.commit(uid, [write]);
      sendJson(res, 200, this.render(relPath, this.store.get(relPath), maskOrNull));
      return true;
    }
    if (req.method === 'DELETE' && paths.isDocumentPath(segments)) {
      this.commit(uid, [{ delete: this.docName(relPath), currentDocument: pre }]);
      sendJson(res, 200, {});
      return true;
    }
    throw firestoreError(400, `Unsupported ${req.method} on ${relPath || 'the root'}.`, 'INVALID_ARGUMENT');
  }
}

function findInequality(filter) {
  if (!filter) return null;
  if (filter.fieldFilter) {
    const op = filter.fieldFilter.op;
    const inequalities = ['LESS_THAN', 'LESS_THAN_OR_EQUAL', 'GREATER_THAN', 'GREATER_THAN_OR_EQUAL', 'NOT_EQUAL', 'NOT_IN'];
    return inequalities.includes(op) ? filter.fieldFilter.field.fieldPath : null;
  }
  if (filter.compositeFilter) {
    for (const f of filter.compositeFilter.filters || []) {
      const found = findInequality(f);
      if (found) return found;
    }
  }
  return null;
}

function applyTransform(fields, ft, commitTime) {
  const segs = paths.parseFieldPath(ft.fieldPath);
  const current = paths.getField(fields, segs);
  let result;
  if (ft.setToServerValue !== undefined) {
    if (ft.setToServerValue !== 'REQUEST_TIME') throw new values.ValueError(`unknown server value ${ft.setToServerValue}`);
    result = { timestampValue: commitTime };
  } else if (ft.increment !== undefined) {
    const operand = values.normalize(ft.increment);
    if (!values.isNumber(operand)) throw new values.ValueError('increment needs a number');
    result = values.increment(current, operand);
  } else if (ft.maximum !== undefined || ft.minimum !== undefined) {
    const operand = values.normalize(ft.maximum ?? ft.minimum);
    if (!current || !values.isNumber(current)) {
      result = operand;
    } else {
      const c = values.compareValues(current, operand);
      result = (ft.maximum !== undefined ? c >= 0 : c <= 0) ? current : operand;
    }
  } else if (ft.appendMissingElements !== undefined || ft.removeAllFromArray !== undefined) {
    const given = values.normalize({ arrayValue: ft.appendMissingElements ?? ft.removeAllFromArray });
    const items = (given.arrayValue.values || []);
    const existing = current && current.arrayValue ? (current.arrayValue.values || []) : [];
    const same = (a, b) => values.typeOrder(a) === values.typeOrder(b) && values.compareValues(a, b) === 0;
    let out;
    if (ft.appendMissingElements !== undefined) {
      out = [...existing];
      for (const v of items) if (!out.some((e) => same(e, v))) out.push(v);
    } else {
      out = existing.filter((e) => !items.some((v) => same(e, v)));
    }
    paths.setField(fields, segs, out.length ? { arrayValue: { values: out } } : { arrayValue: {} });
    return { nullValue: null };
  } else {
    throw new values.ValueError(`unsupported transform on ${ft.fieldPath}`);
  }
  paths.setField(fields, segs, result);
  return result;
}

module.exports = { Firestore, autoId };
