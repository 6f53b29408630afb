// Build-time constants of the chosen build profile (see vite.config.ts).
export const PROFILE: TalvexProfile = __TALVEX_PROFILE__;
export const APP_VERSION = PROFILE.version;
