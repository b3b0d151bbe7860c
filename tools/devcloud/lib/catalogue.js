'use strict';
// Sample catalogues in the library file formats: "version.json", the gzip sections
// "movies.json.gz", "series.json.gz", "collections.json.gz" and "seasons/<id>.json.gz".
// The same seed gives the same catalogue.

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const GENRES = ['Action', 'Comedy', 'Drama', 'Horror', 'Thriller', 'Romance', 'Sci-Fi', 'Animation', 'Adventure',
  'Crime', 'Documentary', 'Family', 'Fantasy', 'Mystery', 'War', 'Western', 'Musical', 'Biography'];
const DJS = ['DJ Kanzi', 'DJ Mosi', 'DJ Tembo', 'DJ Zuri', 'DJ Baraka', 'DJ Nuru', 'DJ Jabali', 'DJ Imani'];
const QUALITIES = ['sd_480p', 'hd_720p', 'hd_720p', 'fullHd_1080p', 'fullHd_1080p', 'qhd_1440p', 'ultraHd_2160p'];
const RATINGS = ['ge', 'pg', 'pg', 'r16', 'r18'];
const ADJECTIVES = ['Silent', 'Crimson', 'Golden', 'Hidden', 'Last', 'Broken', 'Wild', 'Midnight', 'Distant',
  'Burning', 'Frozen', 'Secret', 'Lost', 'Rising', 'Savage', 'Electric', 'Forgotten', 'Iron', 'Velvet', 'Hollow'];
const NOUNS = ['Harbour', 'Kingdom', 'Runner', 'Frontier', 'Signal', 'Garden', 'Empire', 'Storm', 'Echo', 'River',
  'Legacy', 'Horizon', 'Protocol', 'Covenant', 'Desert', 'Orchard', 'Station', 'Dynasty', 'Voyage', 'Machine'];
const COLLECTION_NAMES = ['Weekend Marathon', 'Best of', 'Classics of', 'Night Picks', 'Family Night', 'Top Rated',
  'Hidden Gems', 'Fan Favourites'];
const ID_ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789';
// Free: status public, price 0. Paid: status public, a price (bought title by title).
// Premium: status premium, a price (for subscribers, or bought).
const TIERS = ['free', 'paid', 'premium'];
const BASE_TIME = Date.UTC(2025, 5, 1, 12, 0, 0);
const DAY = 86400000;

// Mulberry32: small, fast, deterministic.
function makeRandom(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (lo, hi) => lo + Math.floor(next() * (hi - lo + 1));
  const pick = (list) => list[Math.floor(next() * list.length)];
  const id = () => { let s = ''; for (let i = 0; i < 20; i++) s += ID_ALPHABET[Math.floor(next() * 62)]; return s; };
  const sample = (list, n) => {
    const copy = [...list];
    const out = [];
    while (out.length < n && copy.length) out.push(copy.splice(Math.floor(next() * copy.length), 1)[0]);
    return out;
  };
  return { next, int, pick, id, sample };
}

const iso = (ms) => new Date(ms).toISOString();
const duration = (seconds) => `${String(Math.floor(seconds / 60)).padStart(2, '0')}:${String(seconds % 60).padStart(2, '0')}`;

function range(value, fallback) {
  if (Array.isArray(value)) return value;
  if (typeof value === 'number') return [value, value];
  return fallback;
}

// Builds a catalogue in memory. Counts: movies, series, collections; ranges [lo, hi].
function buildCatalogue(options = {}) {
  const rnd = makeRandom(options.seed ?? 1);
  const version = options.version ?? 1;
  const seasonsRange = range(options.seasonsPerSeries, [1, 3]);
  const episodesRange = range(options.episodesPerSeason, [3, 6]);
  const perCollection = range(options.moviesPerCollection, [3, 5]);
  const titles = new Set();
  const title = () => {
    for (let i = 0; ; i++) {
      const t = `The ${rnd.pick(ADJECTIVES)} ${rnd.pick(NOUNS)}${i > 3 ? ` ${rnd.int(2, 99)}` : ''}`;
      if (!titles.has(t) || titles.size > 300 && i > 6) { titles.add(t); return t; }
    }
  };

  // The first three titles of a kind are one of each tier, so that even a small catalogue
  // has something free, something to buy and something premium; the rest are drawn.
  const base = (category, index) => {
    const created = BASE_TIME - rnd.int(1, 365) * DAY - rnd.int(0, DAY - 1);
    const roll = rnd.next();
    const tier = index < TIERS.length ? TIERS[index] : roll < 0.3 ? 'premium' : roll < 0.55 ? 'paid' : 'free';
    return {
      id: rnd.id(),
      title: title(),
      category,
      status: tier === 'premium' ? 'premium' : 'public',
      clipUrl: '',
      contentRating: rnd.pick(RATINGS),
      quality: rnd.pick(QUALITIES),
      uploaderId: 'devcloud-seed',
      genres: rnd.sample(GENRES, rnd.int(1, 3)),
      price: tier === 'free' ? 0 : rnd.int(5, 30) * 10,
      likes: rnd.int(0, 5000),
      views: rnd.int(0, 200000),
      purchases: rnd.int(0, 3000),
      rating: Math.round((2.5 + rnd.next() * 2.5) * 10) / 10,
      isPopular: rnd.next() < 0.2,
      isTrending: rnd.next() < 0.2,
      createdAt: iso(created),
      updatedAt: iso(created + rnd.int(0, 30) * DAY),
    };
  };

  const movies = [];
  for (let i = 0; i < (options.movies ?? 0); i++) {
    const m = base('movies', i);
    const seconds = rnd.int(75 * 60, 150 * 60);
    Object.assign(m, {
      clipUrl: `clips/movies/${m.id}.mp4`,
      djName: rnd.pick(DJS),
      posterUrl: `posters/movies/${m.id}.jpg`,
      videoPath: `videos/movies/${m.id}.mp4`,
      duration: duration(seconds),
      fileSize: `${(seconds * 0.09).toFixed(2)} MB`,
      b2FileId: `4_z${m.id}`,
    });
    movies.push(m);
  }

  const series = [];
  const seasons = {};
  for (let i = 0; i < (options.series ?? 0); i++) {
    const s = base('series', i);
    const count = rnd.int(seasonsRange[0], seasonsRange[1]);
    Object.assign(s, {
      clipUrl: `clips/series/${s.id}.mp4`, djName: rnd.pick(DJS), posterUrl: `posters/series/${s.id}.jpg`,
      seasonsCount: count, b2PosterId: `4_zp${s.id}`, b2ClipId: `4_zc${s.id}`,
    });
    const list = [];
    for (let n = 1; n <= count; n++) {
      const seasonId = rnd.id();
      const created = Date.parse(s.createdAt) + (n - 1) * 30 * DAY;
      const episodes = [];
      const episodeCount = rnd.int(episodesRange[0], episodesRange[1]);
      for (let e = 1; e <= episodeCount; e++) {
        const seconds = rnd.int(20 * 60, 55 * 60);
        episodes.push({
          id: rnd.id(), episodeNumber: e, seasonNumber: n, seasonId, seriesId: s.id, title: `Episode ${e}`,
          videoPath: `videos/series/${s.id}/s${n}/e${e}.mp4`, fileSize: `${(seconds * 0.06).toFixed(2)} MB`,
          duration: duration(seconds), status: 'public', createdAt: iso(created + e * DAY), updatedAt: iso(created + e * DAY),
        });
      }
      list.push({
        id: seasonId, seasonNumber: n, episodesCount: episodeCount, price: s.price, purchases: rnd.int(0, 500),
        seriesId: s.id, seriesTitle: s.title, status: s.status, createdAt: iso(created),
        updatedAt: iso(created + episodeCount * DAY), episodes,
      });
    }
    seasons[s.id] = { seasons: list };
    series.push(s);
  }

  const collections = [];
  for (let i = 0; i < (options.collections ?? 0) && movies.length; i++) {
    const c = base('collections', i);
    const members = rnd.sample(movies, rnd.int(perCollection[0], perCollection[1]));
    c.title = `${rnd.pick(COLLECTION_NAMES)} ${rnd.pick(NOUNS)}${i >= 16 ? ` ${i}` : ''}`;
    c.clipUrl = members[0].clipUrl;
    Object.assign(c, {
      collectionCount: members.length,
      djNames: [...new Set(members.map((m) => m.djName))],
      movies: members.map((m) => ({
        movieId: m.id, movieName: m.title, posterUrl: m.posterUrl, price: m.price, status: m.status,
        videoPath: m.videoPath, fileSize: m.fileSize, duration: m.duration, b2FileId: m.b2FileId,
      })),
      posterUrls: members.slice(0, 4).map((m) => m.posterUrl),
    });
    collections.push(c);
  }

  const sectionMeta = (items) => ({
    version,
    genres: [...new Set(items.flatMap((x) => x.genres))].sort(),
    artists: [...new Set(items.flatMap((x) => x.djNames || [x.djName]))].sort(),
    trendingIds: items.filter((x) => x.isTrending).map((x) => x.id),
    popularIds: items.filter((x) => x.isPopular).map((x) => x.id),
  });
  const manifest = {
    movies_version: version, series_version: version, collections_version: version,
    movies: sectionMeta(movies), series: sectionMeta(series), collections: sectionMeta(collections),
  };
  return { manifest, sections: { movies, series, collections }, seasons };
}

const gzipJson = (value) => zlib.gzipSync(Buffer.from(JSON.stringify(value), 'utf8'), { level: 6 });

// Writes <objects>/korvane-public/library/... and answers the paths written.
function writeLibrary(objectsDir, catalogue) {
  const library = path.join(objectsDir, 'korvane-public', 'library');
  fs.rmSync(path.join(library, 'seasons'), { recursive: true, force: true });
  fs.mkdirSync(path.join(library, 'seasons'), { recursive: true });
  const write = (name, bytes) => {
    const file = path.join(library, name);
    const tmp = `${file}.tmp`;
    fs.writeFileSync(tmp, bytes);
    fs.renameSync(tmp, file);
  };
  for (const section of ['movies', 'series', 'collections']) {
    write(`${section}.json.gz`, gzipJson(catalogue.sections[section]));
  }
  for (const [seriesId, file] of Object.entries(catalogue.seasons)) write(`seasons/${seriesId}.json.gz`, gzipJson(file));
  // The manifest goes last, so a reader never sees a version whose files are missing.
  write('version.json', Buffer.from(JSON.stringify(catalogue.manifest, null, 2)));
  return library;
}

// Counts of a titles total: 60 % movies, 25 % series, 15 % collections.
function splitTitles(n) {
  const movies = Math.max(n > 0 ? 1 : 0, Math.round(n * 0.6));
  const series = Math.round(n * 0.25);
  return { movies, series, collections: Math.max(0, n - movies - series) };
}

module.exports = { buildCatalogue, writeLibrary, splitTitles, gzipJson, makeRandom };
