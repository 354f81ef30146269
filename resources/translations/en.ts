<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Localizable</name>
    <message>
        <source>RETRY_ATTEMPT</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>ALERT</source>
        <translation>Attention</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>CONFIRM</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>CONTINUE</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>SIGNATURE_PHOTO_NOT_USABLE</source>
        <translation>The photo could not be used. Please take it again.</translation>
    </message>
    <message>
        <source>CAMERA_IS_NOT_AVAIABLE</source>
        <translation>The camera is not available.</translation>
    </message>
    <message>
        <source>UNKNOWN_ERROR</source>
        <translation>Something went wrong. Please try again.</translation>
    </message>
    <message>
        <source>RETURN</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>NETWORK_CONNECTION_ERROR</source>
        <translation>Please check your internet connection and try again.</translation>
    </message>
    <message>
        <source>COMMUNICATION_ERROR</source>
        <translation>Could not reach the server. Please try again.</translation>
    </message>
    <message>
        <source>UPLOAD_MEDIA_WAITING_Title</source>
        <translation>Please wait</translation>
    </message>
    <message>
        <source>UPLOAD_MEDIA_WAITING_MESSAGE</source>
        <translation>Your file is being sent. This may take a moment.</translation>
    </message>
    <message>
        <source>RETRY_AGAIN</source>
        <translation>Try again</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>BACK_TO_APP</source>
        <translation>Back to the app</translation>
    </message>
    <message>
        <source>UPLOAD_PROGRESS</source>
        <translation>%1% sent</translation>
    </message>
    <message>
        <source>SLOW_CONNECTION</source>
        <translation>The connection is slow. You can keep waiting, or leave with the close button.</translation>
    </message>
    <message>
        <source>INVALID_NATIONAL_CODE</source>
        <translation>The national code is not valid.</translation>
    </message>
    <message>
        <source>INVALID_SERIAL_CODE</source>
        <translation>The national card serial number is not valid.</translation>
    </message>
    <message>
        <source>OUT_OF_SERVICE</source>
        <translation>The service is temporarily unavailable. Please try again later.</translation>
    </message>
    <message>
        <source>CONNECTING_MESSAGE</source>
        <translation>Connecting to the server…</translation>
    </message>
    <message>
        <source>TAKING_PHOTO</source>
        <translation>Photo of your signature</translation>
    </message>
    <message>
        <source>AT_THIS_POINT,SIGN_ON_A_WHITE_PAGE_AND_THEN_TAKE_A_PHOTO_OF_IT</source>
        <translation>Now sign on a sheet of white paper, then take a photo of it.</translation>
    </message>
    <message>
        <source>SIGNATURE_UPLOADING</source>
        <translation>Sending your signature…</translation>
    </message>
    <message>
        <source>BE_PRESENT</source>
        <translation>Get ready</translation>
    </message>
    <message>
        <source>HOLD_THE_PHONE_FIRMLY_IN_FRONT_OF_YOUR_FACE</source>
        <translation>Hold the phone steady in front of your face.</translation>
    </message>
    <message>
        <source>FOLLOW_BELOW_STEPS</source>
        <translation>Please follow these steps:</translation>
    </message>
    <message>
        <source>THE_LIGHT_DOES_NOT_SHINE_FROM_BEHIND</source>
        <translation>Make sure the light is not behind you.</translation>
    </message>
    <message>
        <source>THE_FACE_SHOULD_NOT_BE_IN_SEMI_SHADOW_STATE</source>
        <translation>Keep your face out of shadow.</translation>
    </message>
    <message>
        <source>THE_ENVIRONMENT_SHOULD_NOT_BE_FOGGY</source>
        <translation>Make sure the air around you is clear, not hazy.</translation>
    </message>
    <message>
        <source>DON'T_SHAKE_HAND_WHILE_TAKING_PHOTO</source>
        <translation>Keep your hand steady while recording.</translation>
    </message>
    <message>
        <source>SENDING_VIDEO</source>
        <translation>Sending the video…</translation>
    </message>
    <message>
        <source>FACE_DETECTION</source>
        <translation>Looking for your face…</translation>
    </message>
    <message>
        <source>TRY_IN_MORE_LIGHT_ENVIROMENT</source>
        <translation>The video is not clear enough. Please try again in a brighter place.</translation>
    </message>
    <message>
        <source>START</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>PUT_YOUR_FACE_INSIDE_SPECIFIED_AREA</source>
        <translation>Place your face inside the frame.</translation>
    </message>
    <message>
        <source>FACE_GUIDE_NO_FACE</source>
        <translation>No face found. Look into the camera.</translation>
    </message>
    <message>
        <source>FACE_GUIDE_MANY_FACES</source>
        <translation>More than one face. Only you should be in the picture.</translation>
    </message>
    <message>
        <source>FACE_GUIDE_MORE_LIGHT</source>
        <translation>Too dark. Find more light, and keep bright windows behind the camera.</translation>
    </message>
    <message>
        <source>FACE_GUIDE_MOVE_CLOSER</source>
        <translation>Move closer.</translation>
    </message>
    <message>
        <source>FACE_GUIDE_MOVE_BACK</source>
        <translation>Move back a little.</translation>
    </message>
    <message>
        <source>FACE_GUIDE_CENTER</source>
        <translation>Centre your face in the oval.</translation>
    </message>
    <message>
        <source>FACE_GUIDE_HOLD_STILL</source>
        <translation>Hold still.</translation>
    </message>
    <message>
        <source>FACE_GUIDE_READY</source>
        <translation>Ready. Press start.</translation>
    </message>
    <message>
        <source>FACE_GUIDE_FACE_LOST</source>
        <translation>Your face left the frame. Nothing was sent; start again.</translation>
    </message>
    <message>
        <source>CAPTUERING</source>
        <translation>Recording…</translation>
    </message>
    <message>
        <source>VIDEO_WAS_CONFIRMED</source>
        <translation>Your video was approved.</translation>
    </message>
    <message>
        <source>VIDEO_IS_CHECKING</source>
        <translation>Checking your video…</translation>
    </message>
    <message>
        <source>EVALUATING_FACE</source>
        <translation>Verifying your identity…</translation>
    </message>
    <message>
        <source>SUCCESSFUL_AUTHENTICATION</source>
        <translation>Your identity has been verified.</translation>
    </message>
    <message>
        <source>ACCESSIBLE_SUCCESS_ICON</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>ACCESSIBLE_FAILURE_ICON</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>ACCESSIBLE_SIGNATURE_ICON</source>
        <translation>Signature on paper</translation>
    </message>
    <message>
        <source>ACCESSIBLE_NO_CONNECTION_ICON</source>
        <translation>No connection</translation>
    </message>
    <message>
        <source>ACCESSIBLE_TAKE_PHOTO</source>
        <translation>Take photo</translation>
    </message>
    <message>
        <source>ACCESSIBLE_START_RECORDING</source>
        <translation>Start recording</translation>
    </message>
    <message>
        <source>ACCESSIBLE_RECORDING_STARTED</source>
        <translation>Recording. %1 seconds left.</translation>
    </message>
    <message>
        <source>ACCESSIBLE_SECONDS_LEFT</source>
        <translation>%1 seconds left</translation>
    </message>
    <message>
        <source>ACCESSIBLE_CAMERA</source>
        <translation>Camera</translation>
    </message>
</context>
</TS>
