'use strict';
// The backend service: video signing, the simulated M-Pesa STK push and one-time upload
// tokens. Every call needs a valid bearer ID token (401 otherwise).

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const values = require('./values');
const rules = require('./rules');
const { HttpError, readJson, sendJson, bearerToken } = require('./http');
const { checkKey, PUBLIC_BUCKET } = require('./objects');

const ITEM_TYPES = new Set(['Subscription', 'movie', 'series', 'season', 'episode', 'collection', 'collectionMovie',
  'unknownMedia']);

// Phone numbers whose payments fail, with the M-Pesa result code and text they get.
const FAILING_PHONES = {
  254700001037: { errorCode: 1037, resultDesc: 'DS timeout user cannot be reached' },
  254700001032: { errorCode: 1032, resultDesc: 'Request cancelled by user' },
  254700000001: { errorCode: 1, resultDesc: 'The balance is insufficient for the transaction' },
};

const fail = (status, message) => new HttpError(status, { error: message });
// A title's price as a number; none (or not a number) counts as 0, a negative one stays.
const priceOf = (title) => Number(title.price) || 0;

// Reads the library files of the object store, cached until a file changes.
class LibraryIndex {
  constructor(tenant) {
    this.tenant = tenant;
    this.cache = new Map();  // file -> {mtimeMs, value}
  }

  read(relative) {
    const file = path.join(this.tenant.objectsDir, PUBLIC_BUCKET, 'library', ...relative.split('/'));
    let stat;
    try { stat = fs.statSync(file); } catch { return null; }
    const hit = this.cache.get(file);
    if (hit && hit.mtimeMs === stat.mtimeMs && hit.size === stat.size) return hit.value;
    let value = null;
    try { value = JSON.parse(zlib.gunzipSync(fs.readFileSync(file)).toString('utf8')); } catch { /* unreadable */ }
    this.cache.set(file, { mtimeMs: stat.mtimeMs, size: stat.size, value });
    return value;
  }

  findInSection(section, id) {
    const list = this.read(`${section}.json.gz`);
    return Array.isArray(list) ? list.find((item) => item && item.id === id) || null : null;
  }

  seasonEpisodes(seriesId, seasonId) {
    if (!checkKey(seriesId)) return null;
    const file = this.read(`seasons/${seriesId}.json.gz`);
    const season = file && Array.isArray(file.seasons) ? file.seasons.find((s) => s && s.id === seasonId) : null;
    return season && Array.isArray(season.episodes) ? season.episodes.map((e) => ({ id: e.id, ...e })) : null;
  }
}

class Backend {
  constructor(tenant) {
    this.tenant = tenant;
    this.library = new LibraryIndex(tenant);
    this.timers = new Set();
  }

  async requireUser(req) {
    const token = bearerToken(req);
    if (!token) throw fail(401, 'Missing bearer token');
    const uid = await this.tenant.verifier.verify(token);
    if (!uid) throw fail(401, 'Invalid or expired ID token');
    return uid;
  }

  // Catalogue documents written by the upload screens, found by their "id" field or doc id.
  firestoreItem(collection, id) {
    const direct = this.tenant.store.get(`${collection}/${id}`);
    if (direct) return { docId: id, ...values.fromFields(direct.fields) };
    for (const d of this.tenant.store.list(collection)) {
      const f = d.doc.fields.id;
      if (f && f.stringValue === id) return { docId: d.id, ...values.fromFields(d.doc.fields) };
    }
    return null;
  }

  signedUrl(key) {
    if (typeof key !== 'string' || !checkKey(key)) throw fail(404, 'The item has no video');
    return this.tenant.objects.sign(key, this.tenant.settings.signTtlSeconds);
  }

  // A paid title is signed only for a user with premium or a completed purchase of it.
  requireAccess(uid, title, itemIds) {
    if (!rules.mayPlay(this.tenant.store, uid, priceOf(title), itemIds, this.tenant.clock.ms())) {
      throw fail(403, 'This title needs premium or a completed purchase');
    }
  }

  signMovie(uid, body) {
    const id = body.movieId;
    if (typeof id !== 'string' || !id) throw fail(400, 'movieId is required');
    const movie = this.library.findInSection('movies', id) || this.firestoreItem('movies', id);
    if (!movie) throw fail(404, 'Movie not found');
    this.requireAccess(uid, movie, [id]);
    return { url: this.signedUrl(movie.videoPath), expiresIn: this.tenant.settings.signTtlSeconds };
  }

  // The series as sold: the library's entry or its catalogue document (price 0 when neither).
  seriesTitle(seriesId) {
    return this.library.findInSection('series', seriesId) || this.firestoreItem('series', seriesId) || { price: 0 };
  }

  signSeries(uid, body) {
    const { seriesId, seasonId } = body;
    if (typeof seriesId !== 'string' || !seriesId || typeof seasonId !== 'string' || !seasonId) {
      throw fail(400, 'seriesId and seasonId are required');
    }
    const series = this.seriesTitle(seriesId);
    const paidFor = rules.mayPlay(this.tenant.store, uid, priceOf(series), [seriesId, `${seriesId}:${seasonId}`],
      this.tenant.clock.ms());
    let episodes = this.library.seasonEpisodes(seriesId, seasonId);
    if (!episodes || !episodes.length) {
      episodes = this.tenant.store.list('episodes').map((d) => ({ id: d.id, ...values.fromFields(d.doc.fields) }))
        .filter((e) => e.seasonId === seasonId && e.seriesId === seriesId);
    }
    episodes = episodes.filter((e) => typeof e.videoPath === 'string' && checkKey(e.videoPath))
      .sort((a, b) => Number(a.episodeNumber || 0) - Number(b.episodeNumber || 0));
    if (!episodes.length) throw fail(404, 'Season not found or without episodes');
    if (!paidFor) {
      // Without access only the free preview plays: the first episode of season 1.
      episodes = episodes.filter((e) => Number(e.episodeNumber) === 1 && Number(e.seasonNumber || 1) === 1
        && this.isFirstSeason(seriesId, seasonId));
      if (!episodes.length) throw fail(403, 'This title needs premium or a completed purchase');
    }
    const items = episodes.map((e) => ({ episodeId: String(e.id), url: this.signedUrl(e.videoPath) }));
    return { url: items[0].url, expiresIn: this.tenant.settings.signTtlSeconds, episodes: items };
  }

  // Whether `seasonId` is season 1 of the series, as far as the catalogue tells.
  isFirstSeason(seriesId, seasonId) {
    const file = checkKey(seriesId) ? this.library.read(`seasons/${seriesId}.json.gz`) : null;
    const listed = file && Array.isArray(file.seasons) ? file.seasons.find((x) => x && x.id === seasonId) : null;
    const season = listed || this.firestoreItem('seasons', seasonId);
    return !season || Number(season.seasonNumber || 1) === 1;
  }

  signCollection(uid, body) {
    const id = body.collectionId;
    if (typeof id !== 'string' || !id) throw fail(400, 'collectionId is required');
    const collection = this.library.findInSection('collections', id) || this.firestoreItem('posters', id);
    if (collection) this.requireAccess(uid, collection, [id]);
    const movies = collection && Array.isArray(collection.movies) ? collection.movies : [];
    const items = movies.filter((m) => m && typeof m.videoPath === 'string' && checkKey(m.videoPath))
      .map((m, i) => ({ movieId: String(m.movieId || `${id}_${i}`), url: this.signedUrl(m.videoPath) }));
    if (!items.length) throw fail(404, 'Collection not found or without movies');
    return { url: items[0].url, expiresIn: this.tenant.settings.signTtlSeconds, movies: items };
  }

  stkPush(uid, body) {
    const { phone, amount } = body;
    if (typeof phone !== 'string' || !/^\d{9,15}$/.test(phone)) throw fail(400, 'phone must be 9 to 15 digits');
    if (typeof amount !== 'number' || !Number.isFinite(amount) || amount <= 0) {
      throw fail(400, 'amount must be a positive number');
    }
    if (!ITEM_TYPES.has(body.item_type)) throw fail(400, 'item_type is not known');
    if (typeof body.item_id !== 'string' || !body.item_id) throw fail(400, 'item_id is required');
    if (typeof body.item_name !== 'string') throw fail(400, 'item_name is required');
    const stamp = this.tenant.clock.date().toISOString().replace(/\D/g, '').slice(0, 14);
    const checkoutRequestId = `ws_CO_${stamp}${crypto.randomBytes(6).toString('hex')}`;
    const failure = FAILING_PHONES[phone];
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      const result = failure
        ? { status: 'FAILED', errorCode: failure.errorCode, resultDesc: failure.resultDesc }
        : { status: 'COMPLETED', resultDesc: 'The service request is processed successfully.',
          mpesaReceiptNumber: crypto.randomBytes(5).toString('hex').toUpperCase() };
      this.writePayment(uid, checkoutRequestId, {
        ...result, amount: { double: amount }, phone, item_type: body.item_type, item_id: body.item_id,
        item_name: body.item_name, checkoutRequestId,
      });
    }, this.tenant.settings.paymentDelayMs);
    this.timers.add(timer);
    return {
      MerchantRequestID: `${crypto.randomInt(10000, 99999)}-${crypto.randomInt(1e6, 9e6)}-1`,
      CheckoutRequestID: checkoutRequestId, ResponseCode: '0',
      ResponseDescription: 'Success. Request accepted for processing',
      CustomerMessage: 'Success. Request accepted for processing',
    };
  }

  // Writes users/{uid}/payments/{id} as the server, with server time stamps.
  writePayment(uid, checkoutRequestId, data) {
    const store = this.tenant.store;
    const relPath = `users/${uid}/payments/${checkoutRequestId}`;
    const now = store.now();
    const old = store.get(relPath);
    const fields = values.toFields(data).fields || {};
    fields.updatedAt = { timestampValue: now };
    if (!fields.createdAt) fields.createdAt = old && old.fields.createdAt ? old.fields.createdAt : { timestampValue: now };
    store.apply([{ path: relPath, fields }], now);
  }

  uploadToken(uid, body) {
    if (!rules.EDITOR_ROLES.has(rules.roleOf(this.tenant.store, uid))) {
      throw fail(403, 'Uploads need the dj or admin role');
    }
    const key = body.fileName;
    if (typeof key !== 'string' || !checkKey(key) || key.startsWith('library/')) {
      throw fail(400, 'fileName must be a relative object key outside library/');
    }
    return this.tenant.objects.issueUploadToken(key, uid);
  }

  // Removes an object its uploader sent, as the backend's own store key allows; the
  // upload token alone carries no delete right.
  deleteUpload(uid, body) {
    if (!rules.EDITOR_ROLES.has(rules.roleOf(this.tenant.store, uid))) {
      throw fail(403, 'Deleting uploads needs the dj or admin role');
    }
    const { fileName, fileId } = body;
    if (typeof fileName !== 'string' || !checkKey(fileName) || typeof fileId !== 'string') {
      throw fail(400, 'fileName (an object key) and fileId are required');
    }
    return this.tenant.objects.deleteUpload(fileName, fileId, uid);
  }

  async handle(req, res, url) {
    const routes = {
      '/sign/movie': (uid, b) => this.signMovie(uid, b),
      '/sign/series': (uid, b) => this.signSeries(uid, b),
      '/sign/collection': (uid, b) => this.signCollection(uid, b),
      '/v1/payments/stk-push': (uid, b) => this.stkPush(uid, b),
      '/v1/auth/b2-token': (uid, b) => this.uploadToken(uid, b),
      '/v1/auth/b2-delete': (uid, b) => this.deleteUpload(uid, b),
    };
    const route = routes[url.pathname];
    if (!route) return false;
    if (req.method !== 'POST') throw fail(405, 'POST only');
    const uid = await this.requireUser(req);
    const body = await readJson(req);
    if (!body || typeof body !== 'object' || Array.isArray(body)) throw fail(400, 'the body must be a JSON object');
    sendJson(res, 200, route(uid, body));
    return true;
  }

  reset() {
    for (const t of this.timers) clearTimeout(t);
    this.timers.clear();
    this.library.cache.clear();
  }
}

module.exports = { Backend, FAILING_PHONES };
