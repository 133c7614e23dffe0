import { benchPageConfig } from '../lib/pageConfig';

// The profiling tool builds it unminified (BENCH_MINIFY=0), for the source's names.
export default benchPageConfig(import.meta.url, 'bench-editor');
