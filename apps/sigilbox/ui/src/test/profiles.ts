// The main window's state with two profiles, "a" (selected) and "b", loaded and no error.
import { certificateService } from '../lib/certificateService';
import {
  errorMessageStore,
  isLoadingStore,
  profileListStore,
  selectedProfileIdStore,
} from '../lib/certificateStore';

export function showTwoProfiles() {
  const list = ['a', 'b'].map((n, i) => certificateService.createCertificateProfile(n, i));
  certificateService.certificateData = { profiles: list, selectedProfile: 'profile-1' };
  profileListStore.set(list);
  selectedProfileIdStore.set('profile-1');
  isLoadingStore.set(false);
  errorMessageStore.set(null);
}
