import { benchPageConfig } from '../lib/pageConfig';

export default benchPageConfig(import.meta.url, 'bench-aipanel');
