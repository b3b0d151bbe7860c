#!/usr/bin/env node
'use strict';
// Writes a sample catalogue into an object-store folder:
//   <out>/korvane-public/library/{version.json, movies.json.gz, series.json.gz,
//                                 collections.json.gz, seasons/<seriesId>.json.gz}
//   with --media also posters and clips (korvane-public) and videos (korvane-private);
//   with --posters-only the posters alone.

const path = require('path');
const { buildCatalogue, writeLibrary, splitTitles } = require('./lib/catalogue');
const { writeMedia } = require('./lib/media');

const USAGE = `usage: generate.js --out DIR [--titles N | --movies N --series N --collections N]
       [--seasons LO-HI] [--episodes LO-HI] [--per-collection LO-HI] [--seed N] [--version N]
       [--media [--poster-limit N] [--video-seconds N] [--media-cache DIR]] [--posters-only]`;

function parseRange(text) {
  const m = /^(\d+)(?:-(\d+))?$/.exec(text || '');
  if (!m) throw new Error(`not a range: ${text}`);
  return [Number(m[1]), Number(m[2] ?? m[1])];
}

function parseArgs(argv) {
  const opts = { media: false };
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${arg} needs a value`);
      return argv[++i];
    };
    const count = () => {
      const n = Number(value());
      if (!Number.isInteger(n) || n < 0) throw new Error(`${arg} needs a whole number`);
      return n;
    };
    switch (arg) {
      case '--out': opts.out = value(); break;
      case '--titles': Object.assign(opts, splitTitles(count())); break;
      case '--movies': opts.movies = count(); break;
      case '--series': opts.series = count(); break;
      case '--collections': opts.collections = count(); break;
      case '--seasons': opts.seasonsPerSeries = parseRange(value()); break;
      case '--episodes': opts.episodesPerSeason = parseRange(value()); break;
      case '--per-collection': opts.moviesPerCollection = parseRange(value()); break;
      case '--seed': opts.seed = count(); break;
      case '--version': opts.version = count(); break;
      case '--media': opts.media = true; break;
      case '--posters-only': opts.media = true; opts.videos = false; break;
      case '--poster-limit': opts.posterLimit = count(); break;
      case '--video-seconds': opts.videoSeconds = Math.max(1, count()); break;
      case '--media-cache': opts.cacheDir = value(); break;
      case '-h': case '--help': console.log(USAGE); process.exit(0); break;
      default: throw new Error(`unknown option ${arg}`);
    }
  }
  if (!opts.out) throw new Error('--out is required');
  return opts;
}

// Generates and writes; answers counts. Shared by the CLI and devcloud's seed call.
async function generate(objectsDir, opts) {
  const catalogue = buildCatalogue(opts);
  writeLibrary(objectsDir, catalogue);
  if (opts.media) await writeMedia(objectsDir, catalogue, opts);
  const seasons = Object.values(catalogue.seasons).flatMap((f) => f.seasons);
  return {
    movies: catalogue.sections.movies.length, series: catalogue.sections.series.length,
    collections: catalogue.sections.collections.length, seasons: seasons.length,
    episodes: seasons.reduce((n, s) => n + s.episodes.length, 0), version: catalogue.manifest.movies_version,
    media: Boolean(opts.media),
  };
}

if (require.main === module) {
  let opts;
  try {
    opts = parseArgs(process.argv.slice(2));
  } catch (e) {
    console.error(`generate.js: ${e.message}\n${USAGE}`);
    process.exit(2);
  }
  const started = Date.now();
  generate(path.resolve(opts.out), opts).then((summary) => {
    console.log(JSON.stringify({ ...summary, out: path.resolve(opts.out), ms: Date.now() - started }));
  }, (e) => {
    console.error(`generate.js: ${e.message}`);
    process.exit(1);
  });
}

module.exports = { generate, parseArgs };
