import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const DEVNET_DIR = dirname(dirname(fileURLToPath(import.meta.url)));
export const REPO_DIR = dirname(DEVNET_DIR);
export const RUN_DIR = process.env.DEVNET_RUN_DIR || join(DEVNET_DIR, 'run');
